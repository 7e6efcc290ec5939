// The real viewer in a pseudo-terminal: the first screen in the author's
// colours, paging, the quit question, the colour parameter, terminals that will
// not do, and every byte of a screen picture shown as its code page 437 glyph.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>

#include "manuscript/encode.h"
#include "platform/cp437.h"
#include "tests/e2e/harness.h"
#include "tests/support/support.h"

namespace quire {
namespace {

// The first-screen test works out the gap in the title row from this length, so a title of more
// than 46 characters would leave too few of the 80 columns for the 16 of the help hints.
constexpr std::string_view Title = "Harness Manuscript";

using e2e::Ansi;
using e2e::Padded;
using e2e::ShowsKeyHints;

// A manuscript of 100 lines without sections in the author's own colours
// (scheme 1): yellow on blue text, white on red highlights, a status bar of
// bright white on bright blue (attribute bit 7 as bright background).
std::vector<uint8_t> AuthorsManuscript() {
    // The codes 06h and 05h switch the highlight on and off and take no column: the 16 characters
    // before them put "warm words" in columns 17 to 26, which the colour tests probe.
    std::vector<std::string> lines{"First line with \x06warm words\x05 in it"};
    // With exactly 100 lines the percentage on the key-hint row equals the number of the last line
    // shown, so tests can pass one number for both arguments of KeyHintRow.
    for (int n = 2; n <= 100; ++n) lines.push_back("Line " + std::to_string(n));
    encode::ManuscriptContent content = test::TextManuscript(lines);
    content.title = std::string(Title);
    content.schemeNumber = 1;
    // The low four bits are the foreground and the high four the background: 1Eh is colour 14 on
    // 1, 4Fh is 15 on 4 and 9Fh is 15 on 9. The cell checks below use these pairs.
    content.normalColour = 0x1E;
    content.highlight1Colour = 0x4F;
    content.statusColour = 0x9F;
    return test::BuildAreas(content);
}

// The key-hint row of a manuscript without output permission, at line `last`.
std::string KeyHintRow(int last, int percent) {
    // Right-aligns the number in the width. A number wider than that is kept whole, and the
    // comparison keeps the unsigned subtraction from wrapping round.
    auto number = [](int value, size_t width) {
        std::string digits = std::to_string(value);
        return std::string(width > digits.size() ? width - digits.size() : 0, ' ') + digits;
    };
    // The pieces fill exactly 80 cells: 12 up to the percentage, 41 of hints, 19 blanks and 8 for
    // the quit hint. The byte length is larger, as each arrow is one cell but three bytes in
    // UTF-8. For (23, 23) the row begins " L:   23  23%", the form the other tests wait for.
    return " L:" + number(last, 5) + number(percent, 4) +
           "% \u2191/\u2193, PgUp/Dn,Hm,End, <F>ind, <R>epeat, " + std::string(19, ' ') + " <Q>uit ";
}

TEST(EndToEnd, FirstScreenShowsTitleTextAndKeyHintsInTheAuthorsColours) {
    e2e::BoundViewer viewer(AuthorsManuscript());
    e2e::Session quire(viewer.Options());
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();

    EXPECT_EQ(quire.RowText(1),
              std::string(Title) + std::string(80 - Title.size() - 16, ' ') + " <H>elp, <I>nfo ");
    EXPECT_EQ(quire.RowText(2), Padded("First line with warm words in it"));
    EXPECT_EQ(quire.RowText(3), Padded("Line 2"));
    // On the first page row r shows line r - 1. Rows 1 and 25 are bars, which leaves 23 text rows,
    // so the last line shown is 23.
    EXPECT_EQ(quire.RowText(24), Padded("Line 23"));
    EXPECT_EQ(quire.RowText(25), KeyHintRow(23, 23));

    struct Expected {
        int column, row, fore, back;
        const char* what;
    };
    // The cells sit at the ends of rows and on both sides of the highlight, so a colour that stops
    // short of column 80 or runs one letter too far is caught.
    const Expected cells[] = {
        {1, 1, 15, 9, "title row"},
        {80, 1, 15, 9, "end of the title row"},
        {1, 2, 14, 1, "text"},
        {17, 2, 15, 4, "first highlighted letter"},
        {26, 2, 15, 4, "last highlighted"},
        {27, 2, 14, 1, "text after the highlight"},
        {80, 24, 14, 1, "blank end of a text row"},
        {1, 25, 15, 9, "key-hint row"},
        {80, 25, 15, 9, "bottom-right cell"},
    };
    for (const Expected& e : cells) {
        e2e::ScreenCell cell = quire.Cell(e.column, e.row);
        EXPECT_EQ(cell.fore, Ansi(e.fore)) << e.what;
        EXPECT_EQ(cell.back, Ansi(e.back)) << e.what;
        // Bright colours must arrive as colours of their own. Bold standing in for brightness is
        // expected only on terminals with eight colours.
        EXPECT_FALSE(cell.bold || cell.underline || cell.reverse) << e.what;
    }
    EXPECT_FALSE(quire.CursorVisible());
    EXPECT_TRUE(quire.AltScreen());
}

TEST(EndToEnd, PageDownShowsTheNextWindowOverlappingByOneLine) {
    e2e::BoundViewer viewer(AuthorsManuscript());
    e2e::Session quire(viewer.Options());
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();
    quire.Press(VTERM_KEY_PAGEDOWN);
    ASSERT_TRUE(quire.WaitForText("   45  45%")) << quire.ScreenText();
    EXPECT_EQ(quire.RowText(2), Padded("Line 23"));
    EXPECT_EQ(quire.RowText(24), Padded("Line 45"));
    EXPECT_EQ(quire.RowText(25), KeyHintRow(45, 45));
}

TEST(EndToEnd, CtrlKeysWorkUnderTerminalDescriptionsThatLackThem) {
    // screen's description has no Ctrl-PgDn or Ctrl-PgUp, and another Home:
    // the backend teaches curses the sequences the terminal sends.
    for (const char* term : {"xterm-256color", "screen", "tmux-256color", "xterm"}) {
        e2e::BoundViewer viewer(AuthorsManuscript());
        e2e::Options options = viewer.Options();
        options.term = term;
        e2e::Session quire(options);
        ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << term << "\n" << quire.ScreenText();
        // The four keys go to the last and the first page in turn, so each must change the numbers
        // on the hint row. A key that is ignored leaves the old numbers there and its wait fails.
        quire.Press(VTERM_KEY_PAGEDOWN, VTERM_MOD_CTRL);  // last page
        EXPECT_TRUE(quire.WaitForText("  100 100%")) << term << "\n" << quire.ScreenText();
        quire.Press(VTERM_KEY_HOME);  // first page
        EXPECT_TRUE(quire.WaitForText("   23  23%")) << term << "\n" << quire.ScreenText();
        quire.Press(VTERM_KEY_END);  // last page
        EXPECT_TRUE(quire.WaitForText("  100 100%")) << term << "\n" << quire.ScreenText();
        quire.Press(VTERM_KEY_PAGEUP, VTERM_MOD_CTRL);  // first page
        EXPECT_TRUE(quire.WaitForText("   23  23%")) << term << "\n" << quire.ScreenText();
    }
}

TEST(EndToEnd, QuitQuestionIsDismissedWithEscAndAnsweredWithY) {
    e2e::BoundViewer viewer(AuthorsManuscript());
    e2e::Session quire(viewer.Options());
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();

    quire.Press(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(quire.WaitForText("  Quit? (Y/N) Y  ")) << quire.ScreenText();
    // The wait accepts the question anywhere on the screen; this pins its 17 characters to the
    // start of the bottom row.
    EXPECT_EQ(quire.RowText(25).substr(0, 17), "  Quit? (Y/N) Y  ");
    EXPECT_EQ(quire.Cell(1, 25).fore, Ansi(7));
    EXPECT_EQ(quire.Cell(1, 25).back, Ansi(0));
    EXPECT_TRUE(quire.CursorVisible());
    // Column 15 is the offered answer: two blanks, "Quit?", a blank, "(Y/N)" and another blank
    // fill the first 14 columns.
    EXPECT_EQ(quire.CursorColumn(), 15);
    EXPECT_EQ(quire.CursorRow(), 25);

    // Here Esc answers the question instead of asking it. The hint row must come back with the
    // same numbers, which shows that the page has not moved.
    quire.Press(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();
    EXPECT_EQ(quire.RowText(25), KeyHintRow(23, 23));
    EXPECT_FALSE(quire.CursorVisible());

    // Asking a second time shows that a dismissed question leaves the viewer able to ask again,
    // before Y ends it.
    quire.Press(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(quire.WaitForText("  Quit? (Y/N) Y  ")) << "Esc must not end the viewer\n" << quire.ScreenText();
    quire.Type('y');
    EXPECT_EQ(quire.WaitForExit(), 0);
    EXPECT_FALSE(quire.AltScreen()) << "the shell's screen must come back";
    EXPECT_TRUE(quire.CursorVisible());
}

TEST(EndToEnd, AltCAsEscThenLetterCyclesTheColourScheme) {
    e2e::BoundViewer viewer(AuthorsManuscript());
    e2e::Session quire(viewer.Options());
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();
    quire.Type('c', VTERM_MOD_ALT);  // scheme 1 to scheme 2: 07h text, 40h bars
    // The title row starts on background 9, so background 4 can only appear once the new scheme is
    // drawn. 40h is colour 0 on 4, hence the foreground check that follows.
    ASSERT_TRUE(quire.WaitFor([](const e2e::Session& s) { return s.Cell(1, 1).back == Ansi(4); }))
        << quire.ScreenText();
    EXPECT_EQ(quire.Cell(1, 1).fore, Ansi(0));
    EXPECT_EQ(quire.Cell(1, 3).fore, Ansi(7));
    EXPECT_EQ(quire.Cell(1, 3).back, Ansi(0));
    // An Esc taken by itself would have put the quit question over the hint row.
    EXPECT_TRUE(ShowsKeyHints(quire)) << "Alt-C must not be taken as Esc";
}

TEST(EndToEnd, BadColourParameterPutsTheValidRangeOnStandardErrorAndEndsWith2) {
    const test::ScratchDirectory directory;
    const std::string errors = directory.path + "/errors";
    // 19 is the first number past the range and 42 lies well beyond it.
    for (const char* parameter : {"42", "19"}) {
        e2e::Options options;
        options.program = "/bin/sh";  // standard error into a file, the rest the terminal
        // The shell receives the viewer's path as $0, the parameter as $1 and the error file as
        // $2. Through exec the viewer takes the shell's place, so the exit status is its own, and
        // the redirection empties the file on each pass, so the second parameter is not compared
        // with the first one's message.
        options.arguments = {"-c", "exec \"$0\" \"$1\" 2>\"$2\"", e2e::QuirePath(), parameter, errors};
        e2e::Session quire(options);
        EXPECT_EQ(quire.WaitForExit(), 2) << parameter;
        // The file is read only after the exit, when the message is complete. It bypasses the
        // terminal, so its line ends are plain newlines.
        EXPECT_EQ(test::FileBytes(errors), "\nValid colours 0..18\n") << parameter;
        EXPECT_FALSE(quire.Contains("Valid colours")) << parameter << ": nothing on standard output\n"
                                                      << quire.ScreenText();
        EXPECT_FALSE(quire.AltScreen()) << parameter;
    }
}

TEST(EndToEnd, TerminalsTooSmallAreRefusedWithOneLineAndLeftAlone) {
    // One column short, one row short, and short both ways: either limit alone must be enough for
    // a refusal.
    const std::pair<int, int> sizes[] = {{25, 79}, {23, 80}, {10, 40}};
    for (auto [rows, columns] : sizes) {
        e2e::Options options;
        options.rows = rows;
        options.columns = columns;
        e2e::Session quire(options);
        EXPECT_EQ(quire.WaitForExit(), 1) << rows << "x" << columns;
        const std::string& output = quire.Output();
        EXPECT_EQ(output.find('\x1b'), std::string::npos)
            << "escape sequences sent to a refused terminal: " << output;
        EXPECT_FALSE(quire.AltScreenEverUsed()) << rows << "x" << columns;
        // This must come before the one-line check. On empty output find gives npos and size() - 1
        // wraps round to the same value, so the comparison below would hold with no message at
        // all.
        ASSERT_FALSE(output.empty()) << rows << "x" << columns;
        EXPECT_EQ(output.find('\n'), output.size() - 1) << "not one line: " << output;
        EXPECT_NE(output.find("80 columns and 24 rows"), std::string::npos) << output;
    }
}

TEST(EndToEnd, TheViewerTakesTheTerminalsHeightFrom24UpTo255Rows) {
    struct Case {
        int terminalRows, hintRow, last;
    };
    // The text takes the hint row less two: 24 rows show 22 lines and 50 show 48. At 260 the
    // viewer stops at 255 rows, whose 253 text rows hold the whole manuscript, so the last line is
    // 100.
    for (Case c : {Case{24, 24, 22}, Case{50, 50, 48}, Case{260, 255, 100}}) {
        e2e::BoundViewer viewer(AuthorsManuscript());
        e2e::Options options = viewer.Options();
        options.rows = c.terminalRows;
        e2e::Session quire(options);
        // The hint row moves with the height, so the wait looks for " L:" at the start of the row
        // this case expects.
        auto hints = [&c](const e2e::Session& s) { return s.RowText(c.hintRow).rfind(" L:", 0) == 0; };
        ASSERT_TRUE(quire.WaitFor(hints)) << c.terminalRows << " rows\n" << quire.ScreenText();
        EXPECT_EQ(quire.RowText(c.hintRow), KeyHintRow(c.last, c.last)) << c.terminalRows << " rows";
        // Only the 260-row case gets into this loop: rows 256 to 260 lie below the viewer's screen
        // and must stay blank.
        for (int row = c.hintRow + 1; row <= c.terminalRows; ++row)
            EXPECT_EQ(quire.RowText(row), std::string(80, ' ')) << "row " << row << " of " << c.terminalRows;
    }
}

TEST(EndToEnd, StandardOutputThatIsNotATerminalIsRefused) {
    test::ScratchDirectory directory;
    e2e::Options options;
    // Only standard output goes to the file. The refusal must still reach the terminal, where
    // Output() finds it, and the file must exist and stay empty.
    options.stdoutFile = directory / "out";
    e2e::Session quire(options);
    EXPECT_EQ(quire.WaitForExit(), 1);
    EXPECT_EQ(quire.Output().find('\x1b'), std::string::npos) << quire.Output();
    EXPECT_NE(quire.Output().find("must be a terminal"), std::string::npos) << quire.Output();
    struct stat file {};
    ASSERT_EQ(stat(options.stdoutFile.c_str(), &file), 0);
    EXPECT_EQ(file.st_size, 0);

    // The same refusal with no terminal at all: the message goes to standard error and standard
    // output stays empty.
    e2e::PipedRun run = e2e::RunViewerWithoutTerminal({});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "not one line: " << run.err;
}

// Four screen-image lines of 64 runs: every byte 00h to FFh once, each in the
// attribute of the same value.
std::vector<uint8_t> EveryByteManuscript() {
    encode::ManuscriptContent content = test::TextManuscript({});
    content.title = "Every byte";
    for (int line = 0; line < 4; ++line) {
        std::vector<encode::ImageRun> runs;
        for (int i = 0; i < 64; ++i) {
            uint8_t byte = static_cast<uint8_t>(line * 64 + i);
            // Attribute, character and repeat count. As the first two are equal, each cell's
            // position gives both its expected glyph and its colours.
            runs.push_back({byte, byte, 1});
        }
        content.lines.push_back(encode::EncodeScreenImageLine(ScreenImageForm::Esc, runs));
    }
    return test::BuildAreas(content);
}

TEST(EndToEnd, EveryByteShowsAsItsCodePage437GlyphAndNothingRawGetsThrough) {
    e2e::BoundViewer viewer(EveryByteManuscript());
    e2e::Session quire(viewer.Options());
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();

    for (int byte = 0; byte < 256; ++byte) {
        // Undoes the layout of EveryByteManuscript, with the text starting on row 2. Byte B3h is
        // 179: 179 % 64 = 51 gives column 52 and 179 / 64 = 2 gives row 4, in colour 3 on 11.
        int column = 1 + byte % 64, row = 2 + byte / 64;
        e2e::ScreenCell cell = quire.Cell(column, row);
        EXPECT_EQ(cell.glyph, platform::Cp437Glyphs[byte]) << "byte " << byte;
        EXPECT_EQ(cell.fore, Ansi(byte & 15)) << "byte " << byte;
        // All four high bits count as background, so attributes from 80h up must show a bright
        // background.
        EXPECT_EQ(cell.back, Ansi(byte >> 4)) << "byte " << byte;
        EXPECT_FALSE(cell.bold || cell.underline || cell.reverse) << "byte " << byte;
    }
    // Anything raw would have moved the cursor or scrolled: the rest of every
    // row stays blank and both bars stay whole.
    for (int row = 2; row <= 24; ++row)
        for (int column = row <= 5 ? 65 : 1; column <= 80; ++column)
            EXPECT_EQ(quire.Cell(column, row).glyph, U' ') << "column " << column << " row " << row;
    EXPECT_EQ(quire.RowText(1).substr(0, 10), "Every byte");
    EXPECT_EQ(quire.RowText(25), KeyHintRow(4, 100));
}

TEST(EndToEnd, WithoutAUtf8LocaleLineDrawingBecomesPlainCharacters) {
    e2e::BoundViewer viewer(EveryByteManuscript());
    e2e::Options options = viewer.Options();
    options.lang = "C";
    e2e::Session quire(options);
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();

    const std::pair<int, char32_t> named[] = {
        {0x00, U' '}, {0x01, U'o'}, {0x18, U'^'}, {0x19, U'v'}, {0x1B, U'<'}, {0x41, U'A'},
        {0x7E, U'~'}, {0x82, U'e'}, {0xAE, U'<'}, {0xAF, U'>'}, {0xB0, U'.'}, {0xB3, U'|'},
        {0xBA, U'|'}, {0xC4, U'-'}, {0xCD, U'-'}, {0xC5, U'+'}, {0xDA, U'+'}, {0xBF, U'+'},
        {0xDB, U'#'}, {0xE1, U'B'}, {0xFF, U' '},
    };
    for (auto [byte, glyph] : named)
        EXPECT_EQ(quire.Cell(1 + byte % 64, 2 + byte / 64).glyph, glyph) << "byte " << byte;
    // The table above names only some bytes; this loop holds all 256 to the printable range 20h to
    // 7Eh.
    for (int byte = 0; byte < 256; ++byte) {
        char32_t glyph = quire.Cell(1 + byte % 64, 2 + byte / 64).glyph;
        EXPECT_TRUE(glyph >= 0x20 && glyph < 0x7F) << "byte " << byte << " shows as " << uint32_t(glyph);
    }
    // Written out because KeyHintRow contains the arrows. "^" and "v" take one cell each as well,
    // so the rest of the row keeps its columns.
    EXPECT_EQ(quire.RowText(25),
              " L:    4 100% ^/v, PgUp/Dn,Hm,End, <F>ind, <R>epeat, " + std::string(19, ' ') + " <Q>uit ");
}

TEST(EndToEnd, MonochromeDisplaysShowAttributesWithoutColour) {
    // NO_COLOR, and a terminal without colours: scheme 0 in monochrome form.
    for (const char* term : {"xterm-256color", "vt100"}) {
        e2e::BoundViewer viewer(AuthorsManuscript());
        e2e::Options options = viewer.Options();
        options.term = term;
        // vt100 has no colours to begin with, so the setting is left off there; the 256-colour
        // terminal must give the same picture through the setting alone.
        options.noColour = std::string(term) != "vt100";
        e2e::Session quire(options);
        ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << term << "\n" << quire.ScreenText();
        for (int row = 1; row <= 25; ++row)
            for (int column = 1; column <= 80; ++column) {
                e2e::ScreenCell cell = quire.Cell(column, row);
                // -1 stands for a cell whose colour was never set. The assertion ends the test at
                // the first coloured cell instead of reporting up to 2000 of them.
                ASSERT_EQ(cell.fore, -1) << term << " column " << column << " row " << row;
                ASSERT_EQ(cell.back, -1) << term << " column " << column << " row " << row;
            }
        EXPECT_TRUE(quire.Cell(1, 1).reverse) << term << ": the title row is 70h";
        EXPECT_TRUE(quire.Cell(80, 25).reverse) << term << ": the key-hint row is 70h";
        EXPECT_FALSE(quire.Cell(1, 2).reverse || quire.Cell(1, 2).bold || quire.Cell(1, 2).underline) << term;
        EXPECT_TRUE(quire.Cell(17, 2).bold) << term << ": highlight 0Eh is bright";
        EXPECT_FALSE(quire.Cell(17, 2).reverse) << term;
    }
}

TEST(EndToEnd, EightColourTerminalsShowBrightForegroundsAsBold) {
    e2e::BoundViewer viewer(AuthorsManuscript());
    e2e::Options options = viewer.Options();
    options.term = "xterm";
    e2e::Session quire(options);
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();
    e2e::ScreenCell status = quire.Cell(1, 1);  // 9Fh: bright white on bright blue
    // Colours 8 to 15 lose 8 and the foreground makes up for it with bold: 15 becomes 7 and 14
    // becomes 6. A background has no such substitute, so 9 simply becomes 1.
    EXPECT_EQ(status.fore, Ansi(7));
    EXPECT_TRUE(status.bold);
    EXPECT_EQ(status.back, Ansi(1)) << "no bright background on 8 colours: the dark one";
    e2e::ScreenCell text = quire.Cell(1, 2);  // 1Eh: yellow on blue
    EXPECT_EQ(text.fore, Ansi(6));
    EXPECT_TRUE(text.bold);
    EXPECT_EQ(text.back, Ansi(1));
}

TEST(EndToEnd, AResizedTerminalIsRedrawnWhole) {
    e2e::BoundViewer viewer(AuthorsManuscript());
    e2e::Session quire(viewer.Options());
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();
    // The shrink is answered before the terminal grows again; libvterm blanks
    // what the shrink cut off, so only a whole redraw brings the page back.
    const size_t before = quire.Output().size();
    // 20 by 60 is below the size accepted at the start, yet a viewer already running must carry
    // on. Without the wait for new output the two changes could merge into one, with nothing left
    // to redraw.
    quire.Resize(20, 60);
    ASSERT_TRUE(quire.WaitFor([before](const e2e::Session& s) { return s.Output().size() > before; }))
        << "no answer to 20x60\n"
        << quire.ScreenText();
    quire.Resize(25, 80);
    // Waits for the hint row and both the first and last text rows together, so a half-drawn page
    // does not count.
    const auto redrawn = [](const e2e::Session& s) {
        return s.RowText(25) == KeyHintRow(23, 23) && s.RowText(2) == Padded("First line with warm words in it") &&
               s.RowText(24) == Padded("Line 23");
    };
    ASSERT_TRUE(quire.WaitFor(redrawn)) << quire.ScreenText();
    // Column 80 was cut off at 60 columns, so its colour shows that the title bar was drawn again
    // to the edge.
    EXPECT_EQ(quire.Cell(80, 1).back, Ansi(9));
}

TEST(EndToEnd, TheDefaultViewerStartsAndEndsWithQ) {
    e2e::Session quire({});
    // No manuscript is bound here, so the wait assumes nothing about the text and accepts anything
    // on the bottom row.
    ASSERT_TRUE(quire.WaitFor([](const e2e::Session& s) { return s.RowText(25) != std::string(80, ' '); }))
        << quire.ScreenText();
    // Q ends the viewer at once: unlike after Esc, no answer is typed before the exit.
    quire.Type('q');
    EXPECT_EQ(quire.WaitForExit(), 0);
    EXPECT_FALSE(quire.AltScreen());
    EXPECT_TRUE(quire.CursorVisible());
}

TEST(EndToEnd, ACrashGivesTheTerminalBackAndStillEndsByTheSignal) {
    e2e::BoundViewer viewer(AuthorsManuscript());
    e2e::Session quire(viewer.Options());
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();
    // Sent only once the page is up. Before that the alternate screen might not be in use yet, and
    // finding it off at the end would prove nothing.
    kill(quire.Pid(), SIGSEGV);
    // 128 plus the signal number reports a death by signal, so restoring the terminal must not
    // turn the crash into an ordinary exit.
    EXPECT_EQ(quire.WaitForExit(), 128 + SIGSEGV);
    EXPECT_FALSE(quire.AltScreen());
}

}  // namespace
}  // namespace quire
