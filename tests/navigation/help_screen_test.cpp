// The help screen: the frame and its texts, the lines and their yellow labels,
// the DOS text-file rules, the missing file, and the HELP.DOC that ships.
#include "help/help_screen.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "tests/support/support.h"
#include "viewer/status_bar.h"

namespace quire {
namespace {

using test::AttributeAt;
using test::CharAt;
using test::RowText;

// A HELP.DOC with the given bytes in a directory of its own.
struct HelpDoc {
    // The unnamed stream is destroyed at the end of the statement, so the file is written and
    // closed before the constructor returns. Binary mode keeps CR, LF and 1Ah exactly as the test
    // gives them.
    explicit HelpDoc(const std::string& bytes) { std::ofstream(path(), std::ios::binary) << bytes; }
    std::string path() const { return directory / "HELP.DOC"; }

    // Although declared last, the directory exists before the constructor's body runs, and path()
    // relies on that.
    test::ScratchDirectory directory;
};

// Starts on a one-line page with the search for the help file marked as done, so the help is taken
// from the given path. An empty path stands for a search that found nothing.
void StartWithHelp(const std::string& path, int rows = 25, bool colour = true) {
    test::FreshStart(test::BuildAreas(test::TextManuscript({"page text"})), rows, colour);
    HelpFile.HelpFilePath = path;
    HelpFile.HelpFileSought = true;
    HelpFile.HelpFileFound = !path.empty();
}

// Shows the help with no key scripted: it stops at its key wait.
void ShowHelpUntilKeyWait() { EXPECT_THROW(ShowHelp(), headless::OutOfKeys); }

// Line i reads "Key i: does i", so a row's text tells which line of the file it came from. The
// last line ends in CR LF too.
std::string NumberedLines(int count) {
    std::string bytes;
    for (int i = 1; i <= count; ++i)
        bytes += "Key " + std::to_string(i) + ": does " + std::to_string(i) + "\r\n";
    return bytes;
}

TEST(HelpScreen, FrameTitleAndPrompt) {
    HelpDoc file(NumberedLines(3));
    StartWithHelp(file.path());
    ShowHelpUntilKeyWait();
    // One corner, 36 dashes, the 6 characters of the title, 36 dashes and one corner make 80
    // columns. The title therefore starts at column 38, where the next check expects yellow.
    EXPECT_EQ(RowText(1), "\xDA" + std::string(36, '\xC4') + " Help " + std::string(36, '\xC4') + "\xBF");
    EXPECT_EQ(AttributeAt(38, 1), 0x1E);
    EXPECT_EQ(AttributeAt(1, 1), 0x1F);
    // substr counts from 0 and the screen from 1: the prompt fills columns 33 to 47.
    EXPECT_EQ(RowText(25).substr(32, 15), " Press any key ");
    EXPECT_EQ(AttributeAt(33, 25), 0x1E);
    EXPECT_EQ(CharAt(1, 25), 0xC0);
    EXPECT_EQ(CharAt(80, 25), 0xD9);
    EXPECT_EQ(RowText(2), "\xB3" + std::string(78, ' ') + "\xB3") << "row 2 stays blank";
    EXPECT_EQ(AttributeAt(40, 10), 0x1F) << "the screen is cleared in the help colours";
}

TEST(HelpScreen, LabelsUpToTheFirstColonAreYellow) {
    // The lines land on rows 3 to 7 and start at column 2, inside the frame. In the first, a, b
    // and the colon take columns 2 to 4, so the colon belongs to the label. In ":x" the label is
    // the colon alone.
    HelpDoc file("ab:cd:ef\r\nno colon here\r\n\r\n:x\r\ntab\there\r\n");
    StartWithHelp(file.path());
    ShowHelpUntilKeyWait();
    EXPECT_EQ(RowText(3).substr(1, 8), "ab:cd:ef");
    EXPECT_EQ(AttributeAt(2, 3), 0x1E);
    EXPECT_EQ(AttributeAt(4, 3), 0x1E);
    EXPECT_EQ(AttributeAt(5, 3), 0x1F) << "the rest from column 5";
    EXPECT_EQ(AttributeAt(7, 3), 0x1F) << "only the first colon counts";
    EXPECT_EQ(RowText(4).substr(1, 13), "no colon here");
    EXPECT_EQ(AttributeAt(2, 4), 0x1F);
    EXPECT_EQ(RowText(5), "\xB3" + std::string(78, ' ') + "\xB3") << "an empty line leaves its row blank";
    EXPECT_EQ(AttributeAt(2, 6), 0x1E);
    EXPECT_EQ(CharAt(3, 6), 'x');
    EXPECT_EQ(AttributeAt(3, 6), 0x1F);
    EXPECT_EQ(CharAt(5, 7), 0x09) << "a tab is shown as its glyph, not expanded";
    EXPECT_EQ(CharAt(6, 7), 'h');
}

TEST(HelpScreen, AtMostAScreenfulOfLines) {
    struct Case {
        int rows, shown;
    };
    // Four rows are not available for text: the two frame rows, blank row 2 and the blank row
    // above the bottom frame. On 25 rows the lines fill rows 3 to 23, which makes 21. The 60 lines
    // of the file are more than the largest screen takes.
    const Case cases[] = {{25, 21}, {43, 39}, {50, 46}};
    for (const Case& c : cases) {
        HelpDoc file(NumberedLines(60));
        StartWithHelp(file.path(), c.rows);
        ShowHelpUntilKeyWait();
        for (int i = 1; i <= c.shown; ++i) {
            std::string expected = "Key " + std::to_string(i) + ": does " + std::to_string(i);
            ASSERT_EQ(RowText(i + 2).substr(1, expected.size()), expected)
                << "rows " << c.rows << " line " << i;
        }
        // One line too many would land on this row.
        EXPECT_EQ(RowText(c.rows - 1), "\xB3" + std::string(78, ' ') + "\xB3") << "rows " << c.rows;
    }
}

TEST(HelpScreen, DosTextFileRules) {
    struct Case {
        std::string name, bytes;
        std::vector<std::string> lines;
    };
    // A closing empty string stands for a row that must be blank, which shows that no further line
    // was read. In CR CR LF the first CR ends "one" and the second, with its LF, ends an empty
    // line. The end mark 1Ah ends the whole file, even in the middle of a line.
    const Case cases[] = {
        {"CR LF", "one\r\ntwo\r\n", {"one", "two", ""}},
        {"CR alone", "one\rtwo\r", {"one", "two", ""}},
        {"LF alone", "one\ntwo\n", {"one", "two", ""}},
        {"CR CR LF", "one\r\r\ntwo", {"one", "", "two"}},
        {"no end of line", "one\r\ntwo", {"one", "two", ""}},
        {"end mark", "one\r\n\x1Atwo\r\n", {"one", ""}},
        {"end mark inside a line", "one\x1Atwo\r\nthree", {"one", ""}},
        {"end mark first", "\x1Aone\r\n", {""}},
        {"empty file", "", {""}},
    };
    for (const Case& c : cases) {
        HelpDoc file(c.bytes);
        StartWithHelp(file.path());
        ShowHelpUntilKeyWait();
        for (size_t i = 0; i < c.lines.size(); ++i) {
            std::string row = RowText(3 + static_cast<int>(i));
            std::string shown = row.substr(1, 78);
            // Padding to the 78 columns between the frame's sides makes stray characters behind
            // the text fail the comparison as well.
            std::string expected = c.lines[i] + std::string(78 - c.lines[i].size(), ' ');
            EXPECT_EQ(shown, expected) << c.name << ", row " << 3 + i;
        }
    }
}

TEST(HelpScreen, ALongLineRunsOnIntoTheNextRow) {
    // The line is cut to 255 characters: from column 2 they fill rows 3 to 5
    // and row 6 up to column 16; the next line is written over them from column
    // 2 of its row 4.
    HelpDoc file(std::string(300, 'a') + "\r\nnext");
    // Row 3 takes 79 characters from column 2, rows 4 and 5 take 80 each, which makes 239; the
    // other 16 of the 255 end at column 16 of row 6.
    StartWithHelp(file.path());
    ShowHelpUntilKeyWait();
    EXPECT_EQ(CharAt(80, 3), 'a');
    // The overrun replaces the left side of the frame on this row.
    EXPECT_EQ(CharAt(1, 4), 'a');
    EXPECT_EQ(RowText(4).substr(0, 5), "anext");
    // Writing the second line does not clear its row, so the first line shows again behind it.
    EXPECT_EQ(CharAt(6, 4), 'a');
    EXPECT_EQ(CharAt(16, 6), 'a') << "255 characters from column 2 end at column 16 of row 6";
    // Uncut, the 300 characters would have reached column 61 of this row.
    EXPECT_EQ(CharAt(17, 6), ' ');
}

TEST(HelpScreen, AnyKeyGivesThePageBack) {
    // Both keys are commands of the viewer as well; here they must do no more than close the help.
    for (uint8_t key : {uint8_t('Q'), uint8_t(keys::Esc)}) {
        HelpDoc file(NumberedLines(3));
        StartWithHelp(file.path());
        headless::AddKey(key);
        ShowHelp();
        // The help has to take the key out of the queue, or the viewer would act on it next.
        EXPECT_EQ(headless::PendingKeys(), 0);
        EXPECT_EQ(RowText(2).substr(0, 9), "page text") << int(key);
        EXPECT_EQ(AttributeAt(1, 1), 0x70) << "the status bar is back";
        // This row held the first help line, so blanks show that the page was redrawn in full and
        // not just on its own rows.
        EXPECT_EQ(RowText(3), std::string(80, ' '));
    }
}

TEST(HelpScreen, MonochromeColours) {
    HelpDoc file("Label: text\r\n");
    StartWithHelp(file.path(), 25, false);
    ShowHelpUntilKeyWait();
    // The label takes columns 2 to 7 and a space follows, so column 9 is the first letter of
    // "text".
    EXPECT_EQ(AttributeAt(2, 3), 0x0E);
    EXPECT_EQ(AttributeAt(9, 3), 0x07);
    EXPECT_EQ(AttributeAt(1, 1), 0x07);
}

TEST(HelpScreen, MissingFileIsANotice) {
    struct Case {
        std::string name;
        bool found;
        std::string path;
    };
    test::ScratchDirectory empty;
    // With no writer at the other end, a blocking open for reading would hang the test instead of
    // failing it.
    ASSERT_EQ(mkfifo((empty / "FIFO").c_str(), 0600), 0);
    const Case cases[] = {
        {"not found at start", false, ""},
        {"gone since", true, empty / "HELP.DOC"},
        {"a directory since", true, empty.path},
        {"a FIFO since (an ordinary open would wait for a writer)", true, empty / "FIFO"},
    };
    for (const Case& c : cases) {
        StartWithHelp(c.path);
        HelpFile.HelpFileFound = c.found;
        // A mark that is not part of the page: clearing the screen or redrawing the page would
        // wipe it out.
        CellAt(40, 10).character = 'Z';
        // The notice waits for a key as the help does, and running out of scripted keys ends that
        // wait.
        EXPECT_THROW(ShowHelp(), headless::OutOfKeys) << c.name;
        EXPECT_EQ(RowText(25).substr(0, 41), "  Cannot find HELP.DOC.  Press any key.  ") << c.name;
        EXPECT_EQ(CharAt(40, 10), 'Z') << c.name << ": the page is not touched";
        EXPECT_EQ(CharAt(1, 1), ' ') << c.name;
    }
}

TEST(HelpScreen, WithoutAFileTheCarriedCopyOfTheShippedOneShows) {
    test::FreshStart(test::BuildAreas(test::TextManuscript({"page text"})), 25, true);
    HelpFile = {"", true, true};  // looked for, none found
    ShowHelpUntilKeyWait();
    EXPECT_EQ(RowText(1).substr(36, 8), "\xC4 Help \xC4");
    EXPECT_EQ(RowText(3).substr(0, 19), "\xB3Up / Down       : ");
    EXPECT_EQ(AttributeAt(2, 3), 0x1E) << "its labels in yellow, as a file's";
    // A file that is found wins.
    HelpDoc file("Own: help\r\n");
    HelpFile = {"", false, true};
    // The working directory belongs to the whole process, so it is put back before the checks
    // below and before other tests run.
    const std::string directory = std::filesystem::current_path();
    std::filesystem::current_path(file.directory.path);
    // The search has not been made yet, so this call makes it and finds the HELP.DOC in the
    // working directory; the path checked below started out empty.
    ShowHelpUntilKeyWait();
    std::filesystem::current_path(directory);
    EXPECT_EQ(HelpFile.HelpFilePath, file.path());
    EXPECT_EQ(RowText(3).substr(0, 10), "\xB3Own: help");
}

TEST(HelpScreen, TheShippedHelpFileFitsOneScreen) {
    // This file lies in tests/navigation/ of the source tree.
    const std::filesystem::path source =
        std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
    std::ifstream in(source / "help" / "HELP.DOC", std::ios::binary);
    ASSERT_TRUE(in) << "help/HELP.DOC";
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(bytes.ends_with("\r\n"));
    std::vector<std::string> lines;
    // Each pass takes one line and steps over its CR LF. As the file ends in CR LF, the loop stops
    // exactly at its end and adds no empty last line.
    for (size_t start = 0; start < bytes.size();) {
        size_t end = bytes.find("\r\n", start);
        ASSERT_NE(end, std::string::npos);
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    // This is the screenful rule with its four reserved rows: 24 - 4 = 20.
    EXPECT_LE(lines.size(), 20u) << "20 lines fit the smallest terminal, 24 rows";
    for (const std::string& line : lines) {
        EXPECT_LE(line.size(), 78u) << line;
        for (char c : line) EXPECT_TRUE(c >= 32 && c < 127) << "plain ASCII: " << line;
    }
    // Every command key of the viewer is named.
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    for (const char* key : {"PgUp", "PgDn", "Home", "End", "Left", "Right", "Tab", "Shift-Tab", "Ctrl-PgUp",
                            "Ctrl-PgDn", "Ctrl-Left", "Ctrl-Right", "Space", "F10", "Esc", "F1", "Alt-C"}) {
        EXPECT_NE(all.find(key), std::string::npos) << key;
    }
    // The line break in front ties each letter to the start of a line, so one inside a word does
    // not count. The break put before the whole text lets the first line match too.
    for (const char* letter : {"\nM", "\nF ", "\nR ", "\nI ", "\nP ", "\nT ", "\nX ", "\nH ", "\nQ "}) {
        EXPECT_NE(("\n" + all).find(letter), std::string::npos) << letter + 1;
    }
    // Shown on 24 rows, every line stands on its row with its label in yellow.
    HelpDoc file(bytes);
    StartWithHelp(file.path(), 24);
    ShowHelpUntilKeyWait();
    for (size_t i = 0; i < lines.size(); ++i) {
        const int row = 3 + static_cast<int>(i);
        EXPECT_EQ(RowText(row).substr(1, lines[i].size()), lines[i]) << "row " << row;
        // A line without a colon has no label and stays in the text colour.
        if (lines[i].find(':') != std::string::npos) {
            EXPECT_EQ(AttributeAt(2, row), 0x1E) << "row " << row;
        }
    }
}

}  // namespace
}  // namespace quire
