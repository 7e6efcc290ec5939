// What the viewer core's tests share: a private working directory and PATH
// (so a help file is there only when a test puts it there), manuscripts of
// numbered lines, the program run on scripted keys, and rows of expected text.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "tests/support/support.h"

namespace quire::test {

// A text placed at a column of an expected row.
struct Placed {
    int column;
    std::string text;
};

// An 80-column row of spaces with the texts placed on it.
inline std::string Row(std::initializer_list<Placed> pieces) {
    std::string row(80, ' ');
    for (const Placed& piece : pieces) row.replace(piece.column - 1, piece.text.size(), piece.text);
    return row.substr(0, 80);
}

// Lines "Line 1" to "Line count".
inline std::vector<std::string> NumberedLines(int count) {
    std::vector<std::string> lines;
    for (int n = 1; n <= count; ++n) lines.push_back("Line " + std::to_string(n));
    return lines;
}

// Each test runs in an empty directory of its own, with PATH naming only an
// empty directory, so HELP.DOC is found only where the test writes one.
class ViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* path = std::getenv("PATH");
        savedPath_ = path ? path : "";
        savedDirectory_ = std::filesystem::current_path();
        ASSERT_FALSE(scratch_.path.empty());
        directory_ = scratch_.path;
        std::filesystem::create_directory(directory_ / "bin");
        std::filesystem::current_path(directory_);
        setenv("PATH", (directory_ / "bin").c_str(), 1);
    }

    void TearDown() override {
        std::filesystem::current_path(savedDirectory_);
        setenv("PATH", savedPath_.c_str(), 1);
    }

    // Writes a HELP.DOC into the test's directory (or a directory below it).
    std::filesystem::path PutHelpFile(const std::filesystem::path& below = {}) {
        std::filesystem::path folder = directory_ / below;
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "HELP.DOC") << "Keys: the keys of the viewer\r\n";
        return folder / "HELP.DOC";
    }

    // Fresh modules with the content's areas on a display of rows rows.
    void Load(const encode::ManuscriptContent& content, int rows = 25, bool colour = true) {
        FreshStart(BuildAreas(content), rows, colour);
    }

    // Runs the program with the scripted keys until the script is used up; the
    // screen is then as the last key left it.
    void RunKeys(std::initializer_list<std::string> parameters = {}) {
        EXPECT_THROW(RunProgram(parameters), headless::OutOfKeys) << "the program ended before its keys ran out";
    }

    std::filesystem::path directory_;

private:
    ScratchDirectory scratch_;
    std::string savedPath_;
    std::filesystem::path savedDirectory_;
};

}  // namespace quire::test
