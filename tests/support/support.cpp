// Test support: manuscripts from lines, a fresh start of every module, the
// program run on scripted keys, readers of the grid, and scratch directories.
#include "tests/support/support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "launcher/executor.h"
#include "launcher/program_lines.h"
#include "manuscript/areas.h"
#include "manuscript/decode.h"
#include "navigation/search.h"
#include "navigation/section_menu.h"
#include "output/output_scope.h"
#include "output/print.h"
#include "output/send_file.h"
#include "platform/headless/headless.h"
#include "program/startup.h"
#include "screen/console.h"
#include "screen/keyboard.h"
#include "screen/saved_windows.h"
#include "screen/video.h"
#include "viewer/display.h"
#include "viewer/prompts.h"
#include "viewer/status_bar.h"
#include "viewer/window.h"

namespace quire::test {

namespace {
// The bytes whose address FreshStart passes to UseManuscript. They live at file scope so that they
// outlast that call, and the next FreshStart replaces them.
std::vector<uint8_t> CurrentAreas;
}

// A line that cannot be encoded fails the test but does not stop it: EXPECT_TRUE goes on, and the
// function still returns one entry per line.
encode::ManuscriptContent TextManuscript(const std::vector<std::string>& lines) {
    encode::ManuscriptContent content;
    for (const std::string& line : lines) {
        std::string encoded, error;
        EXPECT_TRUE(encode::EncodeTextLine(line, content.phraseCompression, encoded, error)) << error;
        content.lines.push_back(encoded);
    }
    return content;
}

// Builds a line from phrases in a fixed pattern, so the same n gives the same text. Stepping by 3
// through eight words repeats none within a line: n = 0 takes words 0, 3, 6, 1, 4, 7 and ends in
// "0"; n = 67 takes only five, 3, 6, 1, 4, 7, and ends in "7".
std::string PhraseLine(int n) {
    static const char* const words[] = {" will ", " your ", " have ", " that ",
                                        " the ",  " you ",  " and ",  " are "};
    std::string line;
    int count = n % 100 < 67 ? 6 : 5;
    for (int i = 0; i < count; ++i) line += words[(n + i * 3) % std::size(words)];
    return line + std::to_string(n % 10);
}

// A packing error is reported as a test failure and whatever is in areas is still returned. The
// result need not have its full size, since FreshStart pads it.
std::vector<uint8_t> BuildAreas(const encode::ManuscriptContent& content) {
    std::vector<uint8_t> areas;
    encode::PackReport report;
    std::string error;
    EXPECT_TRUE(encode::PackAreas(content, areas, report, error)) << error;
    return areas;
}

// Puts back the start value of each module's global state. A module with new state needs a line
// here, or one test's values carry over into the next.
void FreshStart(const std::vector<uint8_t>& areas, int rows, bool colour) {
    headless::Reset(rows, colour);
    Video = {};
    // Must follow the reset of Video, which would otherwise overwrite the row count.
    Video.ScreenRows = rows;
    Console = {};
    SavedWindows = {};
    Keyboard = {};
    Decoder = {};
    Colours = {};
    Display = {};
    Window = {};
    Prompts = {};
    Viewer = {};
    HelpFile = {};
    ProgramLines = {};
    Executor = {};
    Menu = {};
    Search = {};
    Range = {};
    Printing = {};
    SendFile = {};
    CurrentAreas = areas;
    // Short areas are filled up with spaces to AreasSize, and longer ones are cut to it.
    CurrentAreas.resize(AreasSize, ' ');
    Manuscript = {};
    // Comes last, after the old Manuscript has been cleared and the buffer has its final size; a
    // later resize could move the bytes.
    UseManuscript(CurrentAreas.data());
}

// Runs the viewer inside the test process and returns its exit code, whether RunViewer returns
// normally or the headless platform throws ProgramEnded.
int RunProgram(std::initializer_list<std::string> parameters) {
    std::vector<std::string> words{"quire"};
    words.insert(words.end(), parameters.begin(), parameters.end());
    std::vector<char*> argv;
    // The pointers are taken once all words are in place, because adding to the vector could move
    // the strings. The closing null is not counted in the argument count, as in main.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    try {
        return RunViewer(static_cast<int>(words.size()), argv.data());
    } catch (const headless::ProgramEnded& ended) {
        return ended.exitCode;
    }
}

// Columns count from 1 but the string from 0, so column 7 is at index 6. The bytes are the raw
// cell characters, not UTF-8.
std::string RowText(int row) {
    std::string text;
    for (int column = 1; column <= ScreenColumns; ++column) text += static_cast<char>(CharAt(column, row));
    return text;
}

uint8_t CharAt(int column, int row) { return CellAt(column, row).character; }
uint8_t AttributeAt(int column, int row) { return CellAt(column, row).attribute; }

// Copies the cells and the cursor, so a picture can be kept while the program draws on and be
// compared later with SameScreen.
ScreenPicture TakeScreenPicture() {
    ScreenPicture picture;
    picture.rows = Video.ScreenRows;
    picture.cells.assign(Video.grid.begin(), Video.grid.begin() + GridEnd());
    picture.cursorColumn = CursorColumn();
    picture.cursorRow = CursorRow();
    picture.cursorVisible = CursorIsVisible();
    return picture;
}

namespace {

// A row of a picture: its characters, then its attributes in hexadecimal.
std::string PictureRow(const ScreenPicture& picture, int row) {
    // Also the basis of the comparison in SameScreen: with a fixed number of columns, two rows
    // give the same text only if all their characters and attributes agree.
    std::string characters, attributes;
    for (int column = 0; column < ScreenColumns; ++column) {
        // Rows count from 1 and columns from 0 here, so row 2, column 0 is cell 80.
        const platform::Cell& cell = picture.cells[static_cast<size_t>((row - 1) * ScreenColumns + column)];
        characters += static_cast<char>(cell.character);
        constexpr char Hex[] = "0123456789ABCDEF";
        // High four bits first, so 0x1F reads "1F", background before foreground.
        attributes += Hex[cell.attribute >> 4];
        attributes += Hex[cell.attribute & 0x0F];
    }
    return characters + "\n    " + attributes;
}

// The cursor of a picture, as a failure message shows it.
std::string CursorText(const ScreenPicture& picture) {
    if (!picture.cursorVisible) return "hidden";
    return "at column " + std::to_string(picture.cursorColumn) + ", row " + std::to_string(picture.cursorRow);
}

}  // namespace

::testing::AssertionResult SameScreen(const ScreenPicture& expected, const ScreenPicture& actual) {
    // Returns before any cell is read, since the loop below takes expected.rows rows from both
    // pictures.
    if (expected.rows != actual.rows)
        return ::testing::AssertionFailure()
               << "rows: expected " << expected.rows << ", shown " << actual.rows;
    // Differences are collected over the whole screen, so one failure message shows each row that
    // is wrong.
    std::string differences;
    for (int row = 1; row <= expected.rows; ++row) {
        const std::string want = PictureRow(expected, row), have = PictureRow(actual, row);
        if (want != have)
            differences +=
                "row " + std::to_string(row) + " expected " + want + "\n       shown    " + have + "\n";
    }
    // The position counts only when both cursors are visible; two hidden cursors are the same
    // wherever they stand.
    const bool sameCursor = expected.cursorVisible == actual.cursorVisible &&
                            (!expected.cursorVisible || (expected.cursorColumn == actual.cursorColumn &&
                                                         expected.cursorRow == actual.cursorRow));
    if (!sameCursor)
        differences += "cursor expected " + CursorText(expected) + ", shown " + CursorText(actual) + "\n";
    if (differences.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differences;
}

void PressKey(uint8_t code) { headless::AddKey(code); }
// The true marks the code as extended, which keeps a scan code apart from a character with the
// same number.
void PressExtended(uint8_t scan) { headless::AddKey(scan, true); }

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Returns a marker instead of an empty string, so a test can tell a file that is not there
    // from one with no bytes.
    if (!in) return "(missing)";
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void PutFile(const std::string& path, const std::string& bytes) {
    // The stream is a temporary that closes at the end of this statement, so the bytes are written
    // out before the function returns. Existing contents are replaced.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string BuildDirectory() {
    const char* dir = std::getenv("QUIRE_BUILD_DIR");
    // An empty variable counts as unset.
    if (dir != nullptr && *dir != '\0') return dir;
    std::error_code error;
    // Falls back to the directory above the one holding the running test program: /b/tests/run
    // gives /b. If the link cannot be read, the error code form does not throw and the result is
    // an empty string.
    return std::filesystem::read_symlink("/proc/self/exe", error).parent_path().parent_path().string();
}

ScratchDirectory::ScratchDirectory() {
    // Has to be a writable array, because mkdtemp replaces the X characters in place with the name
    // it created.
    char name[] = "/tmp/quire-test-XXXXXX";
    if (mkdtemp(name) == nullptr) {
        // ADD_FAILURE records the failure without returning a value, which a constructor could not
        // do. The path stays empty, and the destructor relies on that.
        ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
        return;
    }
    path = name;
}

ScratchDirectory::~ScratchDirectory() {
    // The error code form keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
}

// Only joins the names; no file is created.
std::string ScratchDirectory::operator/(const std::string& name) const { return path + "/" + name; }

}  // namespace quire::test
