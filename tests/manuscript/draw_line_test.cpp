// DrawLine onto the grid: prefixes, Tabs, phrases, the right-edge mark, the
// sideways shift with its left-edge mark, screen images, colours, and rows that
// never spill into the next row.
#include "manuscript_fixture.h"
#include "viewer/display.h"
#include "viewer/window.h"

namespace quire::test {
namespace {

using encode::ImageRun;

// Exactly one full row: whatever a case appends to it falls past column 80.
const std::string A80(80, 'a');

std::string Image(ScreenImageForm form, std::vector<ImageRun> runs) {
    return encode::EncodeScreenImageLine(form, runs);
}

// The fields after row have defaults, so a case names only the settings it departs from, in the
// order margin, shift, line, phrases.
struct DrawCase {
    const char* name;
    std::vector<std::string> lines;  // encoded
    std::string row;                 // expected text of row 1, padded to 80
    uint8_t margin = 0;
    uint8_t shift = 0;
    uint16_t line = 1;
    bool phrases = true;
};

TEST(DrawLine, RowsAsDrawn) {
    // A left shift hides that many columns and the mark then takes the first visible one: with
    // shift 8, a to h are hidden, AEh replaces i, and jklm follow. A Tab is 8 blanks, so with
    // shift 4 four are hidden, one becomes the mark and three remain before ab. Phrase 7Fh is "
    // will ", so after 78 characters only its blank and w fit. Literals are split after a hex
    // escape because the escape would swallow a following hex digit, as in "\x0C" "c".
    const std::vector<DrawCase> cases = {
        {"above LineCount, shifted: no marks", {Encoded("abc")}, "", 0, 5, 2},
        {"empty line", {""}, ""},
        {"empty line shifted", {""}, "\xAE", 0, 3},
        {"screen-only prefix hidden", {Encoded("-C-hello")}, "  hello", 2},
        {"program prefix hidden up to ]", {Encoded("[Xrun:prog]shown")}, "shown"},
        {"program prefix without ] hides the line", {Encoded("[X no bracket")}, ""},
        {"Tab at 73 fills 73 to 80", {Encoded(std::string(72, 'a') + "\t")}, std::string(72, 'a')},
        {"Tab at 76, loop reaches the end: no mark", {Encoded(std::string(75, 'a') + "\t")}, std::string(75, 'a')},
        {"Tab at 81 writes nothing, no mark", {Encoded(A80 + "\t")}, A80},
        {"Tab past 80 then a character: mark", {Encoded(A80 + "\tb")}, std::string(79, 'a') + "\xAF"},
        {"phrase 7Fh", {"\x7F" "x"}, " will x"},
        {"phrase cut at 80, loop reaches the end: no mark", {std::string(78, 'a') + "\x7F"}, std::string(78, 'a') + " w"},
        {"phrase past 80 then a character: mark", {A80 + "\x7F" "b"}, std::string(79, 'a') + "\xAF"},
        {"form feed past 80 is a hidden column: mark", {A80 + "\x0C"}, std::string(79, 'a') + "\xAF"},
        {"FFh is never a phrase", {"\xFF"}, "\xFF"},
        {"phrases off: 84h and a leading 01h are characters", {"\x01\x84"}, "\x01\x84", 0, 0, 1, false},
        {"LiteralLine: 01h marker hidden, 84h a character", {"\x01\x84"}, "\x84"},
        {"7Eh takes no column, 0Ch a blank one", {"a~b\x0C" "c"}, "ab c"},
        {"shift 8: AEh where the ninth character would be", {Encoded("abcdefghijklm")}, "\xAE" "jklm", 0, 8},
        {"shifted Tab reaching into view", {Encoded("\tab")}, "\xAE   ab", 0, 4},
        {"shifted past the whole line", {Encoded("short")}, "\xAE", 0, 20},
        {"exactly 80 characters: no mark", {Encoded(A80)}, A80},
        {"one character cut: mark", {Encoded(A80 + "b")}, std::string(79, 'a') + "\xAF"},
        {"two characters cut: mark", {Encoded(A80 + "bc")}, std::string(79, 'a') + "\xAF"},
        {"only a ~ past 80: nothing cut, no mark", {Encoded(A80 + "~")}, A80},
        {"~ and a character past 80: mark", {Encoded(A80 + "~b")}, std::string(79, 'a') + "\xAF"},
        {"colour code past 80: no mark", {Encoded(A80 + "\x05")}, A80},
        {"margin past the row: cut at 80, mark", {Encoded("abc")}, std::string(79, ' ') + "\xAF", 120},
        {"shifted margin past the row: cut at 80", {Encoded("abc")}, "\xAE" + std::string(78, ' ') + "\xAF", 100, 5},
        {"screen image", {Image(ScreenImageForm::Esc, {{0x1E, 'X', 3}, {0x07, '-', 2}})}, "XXX--"},
        {"screen image runs past 80 dropped", {Image(ScreenImageForm::Nul, {{0, 'A', 70}, {0, 'B', 20}, {0, 'C', 5}})},
         std::string(70, 'A') + std::string(10, 'B')},
        {"screen image ignores margin and prefixes", {Image(ScreenImageForm::Nul, {{0, '-', 1}, {0, 'C', 1}})}, "-C", 4},
        {"shifted screen image: a long run from the left", {Image(ScreenImageForm::Esc, {{0x1E, 'X', 200}})},
         "\xAE" + std::string(79, 'X'), 0, 10},
        {"shifted screen image: run reaching into view", {Image(ScreenImageForm::Nul, {{0, 'A', 12}, {0, 'B', 3}})},
         "\xAE" "ABBB", 0, 10},
        {"01h 1Bh: a screen image for DrawLine", {"\x01" + Image(ScreenImageForm::Esc, {{0x07, 'Z', 4}})}, "ZZZZ"},
    };
    for (const DrawCase& c : cases) {
        // Each case loads its own manuscript, so no shift or margin is carried over from the case
        // before. The shift is set after Load because Load makes a fresh start.
        Load(Content(c.lines, c.phrases, c.margin));
        Window.ColumnOffset = c.shift;
        // Row 1 is filled as well: DrawLine has to write all 80 columns, blanks included, or a '#'
        // is left in the text compared below.
        FillGuardRow(1);
        FillGuardRow(2);
        DrawLine(c.line, 1);
        EXPECT_EQ(RowText(1), Row(c.row)) << c.name;
        EXPECT_TRUE(GuardRowIntact(2)) << c.name << ": spilled into the next row: " << RowText(2);
    }
}

TEST(DrawLine, ScreenImageFlagAfterDrawing) {
    Load(Content({Encoded("text"), Image(ScreenImageForm::Esc, {{7, 'x', 1}}), Image(ScreenImageForm::Nul, {})}));
    const std::vector<std::pair<uint16_t, ScreenImageForm>> cases = {
        {2, ScreenImageForm::Esc}, {1, ScreenImageForm::None}, {3, ScreenImageForm::Nul}, {4, ScreenImageForm::Nul}};
    for (const auto& [line, form] : cases) {
        DrawLine(line, 1);
        EXPECT_EQ(Decoder.ScreenImageFlag, form) << "line " << line << " (line 4 is above LineCount: flag kept)";
    }
}

// Expected attributes of the row, one letter a column: N normal, 1 to 3 the
// highlights, any other letter the attribute given for it.
void ExpectAttributes(const std::string& pattern, const std::string& name, uint8_t other = 0) {
    // The last letter is repeated up to column 80, so "N1" means one normal column and 79 in
    // highlight 1. The pattern must therefore hold at least one letter and at most 80.
    const std::string full = pattern + std::string(ScreenColumns - pattern.size(), pattern.back());
    for (int column = 1; column <= ScreenColumns; ++column) {
        const char p = full[column - 1];
        const uint8_t expected = p == 'N'   ? Colours.NormalColour
                                 : p == '1' ? Colours.Highlight1Colour
                                 : p == '2' ? Colours.Highlight2Colour
                                 : p == '3' ? Colours.Highlight3Colour
                                            : other;
        EXPECT_EQ(AttributeAt(column, 1), expected) << name << ", column " << column;
    }
}

TEST(DrawLine, ColoursOfTheRow) {
    struct ColourCase {
        const char* name;
        std::string line;  // encoded
        std::string attributes;
        uint8_t shift = 0;
        std::string row;
    };
    // The codes work in pairs: 06h and 05h switch highlight 1 on and off, 10h and 11h highlight 2,
    // 03h and 04h highlight 3. In the shifted case a to c are hidden and the mark replaces d in
    // the normal colour; e to j keep highlight 1 although its code is out of view, and k is normal
    // again. The right-edge mark differs: it takes the colour in force where the line is cut.
    const std::vector<ColourCase> cases = {
        {"highlight never switched off colours the rest of the row", "a\x06" "bc", "N1", 0, "abc"},
        {"each pair switches on and off", "\x06" "a\x05" "b\x10" "c\x11" "d\x03" "e\x04" "f", "1N2N3NN", 0, "abcdef"},
        {"hidden colour codes are applied: the view keeps its colours", "\x06" "abcdefghij\x05" "k", "N111111N", 3,
         "\xAE" "efghijk"},
        {"the mark is in the current colour", "\x10" + A80 + "b", "2", 0, std::string(79, 'a') + "\xAF"},
    };
    for (const ColourCase& c : cases) {
        Load(Content({c.line}));
        // Set between Load and DrawLine, so that the drawing and the expected attributes use the
        // same value.
        Colours.NormalColour = 0x17;
        Window.ColumnOffset = c.shift;
        DrawLine(1, 1);
        EXPECT_EQ(RowText(1), Row(c.row)) << c.name;
        ExpectAttributes(c.attributes, c.name);
    }
}

TEST(DrawLine, ScreenImageAttributes) {
    // Both lines hold the same run, three x with attribute 4Fh, so that only the form decides
    // whether the attribute counts.
    Load(Content({Image(ScreenImageForm::Nul, {{0x4F, 'x', 3}}), Image(ScreenImageForm::Esc, {{0x4F, 'x', 3}})}));
    Colours.NormalColour = 0x17;
    DrawLine(1, 1);
    ExpectAttributes("N", "NUL form: every run in NormalColour");
    DrawLine(2, 1);
    ExpectAttributes("xxxN", "Esc form: the run's attribute, then blanks in NormalColour", 0x4F);
    // A shift of 2 hides two of the three x and the mark replaces the third, so no cell with the
    // run's attribute 4Fh remains.
    Window.ColumnOffset = 2;
    DrawLine(2, 1);
    ExpectAttributes("N", "shifted: the mark and the blanks in NormalColour");
}

TEST(DrawLine, LineAboveCountIsNormalSpacesEvenAfterAHighlight) {
    Load(Content({"\x06" "lit"}));
    DrawLine(1, 1);
    Window.ColumnOffset = 7;
    DrawLine(2, 1);
    EXPECT_EQ(RowText(1), Row(""));
    ExpectAttributes("N", "above LineCount");
}

}  // namespace
}  // namespace quire::test
