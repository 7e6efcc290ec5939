// PlainLine and ReadRun: the plain text of every kind of line, the escapes of
// screen-image items, the order of the first-byte tests and the 255 cut.
#include <tuple>

#include "manuscript_fixture.h"

namespace quire::test {
namespace {

using encode::ImageRun;
using namespace std::string_literals;

// Encodes runs of attribute, character and count, in that order, into the bytes of one line that
// starts with the marker of the given form.
std::string Image(ScreenImageForm form, std::vector<ImageRun> runs) {
    return encode::EncodeScreenImageLine(form, runs);
}

// The defaults suit an ordinary text line. The flag is the value expected after the call, not an
// input, while phrases decides whether the manuscript is built with phrase codes at all.
struct PlainCase {
    const char* name;
    std::string line;  // encoded
    std::string text;
    bool keepColourCodes = true;
    ScreenImageForm flag = ScreenImageForm::None;
    bool phrases = true;
};

TEST(PlainLine, TextOfEachKindOfLine) {
    // Literals are split after a hex escape because a following letter such as a or b would be
    // read as another hex digit. In the last case the s suffix keeps the embedded NUL bytes, and
    // the split before the 3 keeps it out of the octal escape. That count is written as 00h 00h
    // '3', which stands for 0Dh, so 13 letters come out.
    const std::vector<PlainCase> cases = {
        {"empty line", "", ""},
        {"prefixes stay", Encoded("-C-hello"), "-C-hello"},
        {"program line stays whole", Encoded("[Xa:b]c"), "[Xa:b]c"},
        {"Tab is 8 spaces", "a\tb", "a        b"},
        {"phrase code", "\x7F" "x\xFE", " will xus"},
        {"FFh unchanged", "\xFF", "\xFF"},
        {"colour codes kept", "\x06" "a\x05\x10" "b\x11\x03" "c\x04", "\x06" "a\x05\x10" "b\x11\x03" "c\x04"},
        {"colour codes dropped", "\x06" "a\x05\x10" "b\x11\x03" "c\x04", "abc", false},
        {"7Eh and 0Ch unchanged", "a~\x0C" "b", "a~\x0C" "b", false},
        {"LiteralLine: marker gone, 7Fh a character", "\x01\x7F", "\x7F"},
        {"phrases off: 01h and 7Fh characters", "\x01\x7F", "\x01\x7F", true, ScreenImageForm::None, false},
        {"01h 1Bh: a LiteralLine text line for PlainLine", "\x01\x1B" "AB", "\x1B" "AB"},
        {"NUL form: run of 01h gives spaces", Image(ScreenImageForm::Nul, {{0, 0x01, 3}, {0, 'x', 2}}), "   xx", true,
         ScreenImageForm::Nul},
        {"Esc form: attributes dropped, count 0 is nothing",
         Image(ScreenImageForm::Esc, {{0x1E, 'a', 2}, {0x4F, 'b', 0}, {0x0D, 'c', 1}}), "aac", true,
         ScreenImageForm::Esc},
        {"escaped count 13", "\x1B\x07" "A\0\0" "3"s, std::string(13, 'A'), true, ScreenImageForm::Esc},
    };
    for (const PlainCase& c : cases) {
        Load(Content({c.line}, c.phrases));
        // The flag starts as Esc before each call, so a case that expects None shows that
        // PlainLine itself resets it and does not merely leave it alone.
        Decoder.ScreenImageFlag = ScreenImageForm::Esc;
        EXPECT_EQ(PlainLine(1, c.keepColourCodes).view(), c.text) << c.name;
        EXPECT_EQ(Decoder.ScreenImageFlag, c.flag) << c.name;
    }
}

TEST(PlainLine, AboveLineCountIsEmptyAndKeepsTheFlag) {
    Load(Content({Image(ScreenImageForm::Esc, {{7, 'x', 1}})}));
    PlainLine(1, true);
    EXPECT_EQ(PlainLine(2, true).view(), "");
    EXPECT_EQ(Decoder.ScreenImageFlag, ScreenImageForm::Esc);
}

TEST(PlainLine, CutAt255) {
    // The binder refuses such lines, so they are written into the chunk by hand.
    std::string wills;
    while (wills.size() < 300) wills += " will ";
    // Each line is short when encoded but expands past the limit: 40 Tabs give 320 spaces, 50
    // phrases of 6 characters give 300, and the two runs give 200 + 100 cells. The cut may fall
    // inside a phrase or a run, so the last case keeps only 55 of the 100 y cells.
    const std::vector<std::tuple<const char*, std::string, std::string>> cases = {
        {"40 Tabs", std::string(40, '\t'), std::string(255, ' ')},
        {"50 phrases", std::string(50, '\x7F'), wills.substr(0, 255)},
        {"300 screen-image cells", Image(ScreenImageForm::Nul, {{0, 'x', 200}, {0, 'y', 100}}),
         std::string(200, 'x') + std::string(55, 'y')},
    };
    for (const auto& [name, line, text] : cases) {
        // The areas are built around a single empty line, whose place is directly after the
        // header. The encoded bytes are laid over it.
        std::vector<uint8_t> areas = BuildAreas(Content({""}));
        std::copy(line.begin(), line.end(), areas.begin() + HeaderSize);
        // The carriage return ends the line. Without it the decoder would read on into whatever
        // bytes follow.
        areas[HeaderSize + line.size()] = '\r';
        FreshStart(areas);
        EXPECT_EQ(PlainLine(1, true).view(), text) << name;
    }
}

// An escaped value is two NUL bytes and a digit. Digits 1 to 5 stand for bytes that are awkward
// inside a DOS text line, such as Tab, LF and CR, and the other characters tried here give 0.
TEST(ReadRun, EscapeValues) {
    const std::vector<std::pair<char, uint8_t>> digits = {{'1', 0x09}, {'2', 0x0A}, {'3', 0x0D}, {'4', 0x1A},
                                                          {'5', 0x1B}, {'0', 0x00}, {'7', 0x00}, {'x', 0x00}};
    for (const auto& [digit, value] : digits) {
        // Esc form, the attribute escaped, then the character 'c' and the count 2.
        Load(Content({std::string("\x1B\0\0", 3) + digit + "c\x02"}));
        SelectChunk(1);
        EXPECT_EQ(ScreenImageTest(LineStart(1)), ScreenImageForm::Esc);
        // Reading starts after the form marker and takes three bytes for the escaped attribute,
        // one for the character and one for the count, so it ends 1 + 5 = 6 bytes from the start
        // of the line.
        EXPECT_EQ(ReadRun(LineStart(1) + 1), LineStart(1) + 6u) << digit;
        EXPECT_EQ(Decoder.runAttribute, value) << "digit " << digit;
        EXPECT_EQ(Decoder.runCharacter, 'c');
        EXPECT_EQ(Decoder.runCount, 2);
    }
}

// The line is only the form marker, so position 1 already holds the carriage return. The returned
// position must not move, which is how a caller can tell that no run is left.
TEST(ReadRun, AtTheCarriageReturnNothingIsRead) {
    Load(Content({"\x1B"}));
    // Values that no reset would produce are put in first, so that even clearing the fields would
    // be noticed.
    Decoder.runAttribute = 0x42;
    Decoder.runCharacter = 'q';
    Decoder.runCount = 9;
    SelectChunk(1);
    EXPECT_EQ(ReadRun(1), 1u);
    EXPECT_EQ(Decoder.runAttribute, 0x42);
    EXPECT_EQ(Decoder.runCharacter, 'q');
    EXPECT_EQ(Decoder.runCount, 9);
}

}  // namespace
}  // namespace quire::test
