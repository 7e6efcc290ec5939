// What the tests share: manuscripts built with the encoding side, a fresh start
// of every module, the viewer run on scripted keys, readers of the grid, and
// scratch directories that leave nothing behind.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "manuscript/encode.h"
#include "platform/display.h"

namespace quire::test {

// A manuscript of text lines (code page 437 bytes as they stand, with colour
// codes and prefixes), each encoded with phrases on unless content says not.
encode::ManuscriptContent TextManuscript(const std::vector<std::string>& lines);

// Line n of a full manuscript: a short line of words the phrase table
// compresses, six or seven encoded bytes for some 30 characters, mixed so that
// 16,800 of them fill both TextChunks.
std::string PhraseLine(int n);

// The 165,984 bytes of the content's areas; the test fails if they cannot be packed.
std::vector<uint8_t> BuildAreas(const encode::ManuscriptContent& content);

// Every module's state back to its start values, the headless display reset
// to rows x 80 (colour or not) with no keys, and the areas made current.
void FreshStart(const std::vector<uint8_t>& areas, int rows = 25, bool colour = true);

// Runs the whole program (RunViewer) on the areas given to FreshStart, with
// the scripted keys already added. Returns the exit code, also when the program
// ended through EndProgram.
int RunProgram(std::initializer_list<std::string> parameters = {});

// Grid readers: a row's 80 characters, one cell's character or attribute.
std::string RowText(int row);
uint8_t CharAt(int column, int row);
uint8_t AttributeAt(int column, int row);

// What the screen shows: its rows of cells and the cursor, for comparing the
// screen of one run with the screen of another.
struct ScreenPicture {
    int rows = 0;
    std::vector<platform::Cell> cells;  // rows x 80, row after row
    int cursorColumn = 0, cursorRow = 0;
    bool cursorVisible = false;
};
ScreenPicture TakeScreenPicture();
// Success when both show the same (the cursor's place counts only while it is
// shown); otherwise the rows that differ, characters and attributes, and the cursors.
::testing::AssertionResult SameScreen(const ScreenPicture& expected, const ScreenPicture& actual);

// Scripted keys by name.
void PressKey(uint8_t code);       // a plain key
void PressExtended(uint8_t scan);  // an extended key

// A file's bytes, or "(missing)" when it cannot be read.
std::string FileBytes(const std::string& path);

// Writes bytes to a file, replacing it.
void PutFile(const std::string& path, const std::string& bytes);

// The build directory: QUIRE_BUILD_DIR, as ctest sets it, or else the one
// that holds the folder of the running test or benchmark program.
std::string BuildDirectory();

// A fresh directory under /tmp, removed with all it holds when the object goes.
// A failure to make it fails the test.
struct ScratchDirectory {
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    // The path of a name inside the directory.
    std::string operator/(const std::string& name) const;

    std::string path;
};

}  // namespace quire::test
