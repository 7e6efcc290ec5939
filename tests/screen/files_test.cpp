// Finding a file along PATH: the current directory first, then PATH in order,
// names matched in any case, directories and missing entries passed over.
#include "platform/files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/support.h"

namespace quire {
namespace {

namespace fs = std::filesystem;

// A temporary tree; the test runs with its current directory and PATH set
// and gets both back afterwards.
class FindAlongPathTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root = scratch.path;
        for (const char* directory : {"cwd", "a", "b", "c/HELP.DOC", "both"})
            fs::create_directories(root / directory);
        savedDirectory = fs::current_path();
        fs::current_path(root / "cwd");
        const char* path = std::getenv("PATH");
        hadPath = path != nullptr;
        savedPath = hadPath ? path : "";
    }
    void TearDown() override {
        fs::current_path(savedDirectory);
        if (hadPath)
            ::setenv("PATH", savedPath.c_str(), 1);
        else
            ::unsetenv("PATH");
    }
    void Touch(const fs::path& file) { std::ofstream(root / file) << "help\n"; }
    void SetPath(const std::string& path) { ::setenv("PATH", path.c_str(), 1); }
    std::string At(const char* file) { return (root / file).string(); }

    test::ScratchDirectory scratch;
    fs::path root, savedDirectory;
    std::string savedPath;
    bool hadPath = false;
};

TEST_F(FindAlongPathTest, SearchesPathInOrderAndMatchesAnyCase) {
    Touch("a/Help.Doc");
    Touch("b/HELP.DOC");
    const std::string c = At("c"), a = At("a"), b = At("b");
    SetPath(c + ":" + a + ":" + b);
    EXPECT_EQ(platform::FindAlongPath("HELP.DOC"), At("a/Help.Doc"));
    SetPath(b + ":" + a);
    EXPECT_EQ(platform::FindAlongPath("HELP.DOC"), At("b/HELP.DOC"));
    SetPath("::" + At("missing") + "::" + a);
    EXPECT_EQ(platform::FindAlongPath("help.doc"), At("a/Help.Doc"));
}

TEST_F(FindAlongPathTest, TheCurrentDirectoryComesFirst) {
    Touch("a/HELP.DOC");
    Touch("cwd/help.doc");
    SetPath(At("a"));
    EXPECT_EQ(platform::FindAlongPath("HELP.DOC"), At("cwd/help.doc"));
}

TEST_F(FindAlongPathTest, RelativePathEntriesGiveAbsolutePaths) {
    Touch("a/HELP.DOC");
    SetPath("../a");
    EXPECT_EQ(platform::FindAlongPath("HELP.DOC"), At("a/HELP.DOC"));
}

TEST_F(FindAlongPathTest, TheExactSpellingWinsInADirectoryWithSeveral) {
    Touch("both/help.doc");
    Touch("both/HELP.DOC");
    Touch("both/Help.doc");
    SetPath(At("both"));
    EXPECT_EQ(platform::FindAlongPath("HELP.DOC"), At("both/HELP.DOC"));
    EXPECT_EQ(platform::FindAlongPath("hElP.dOc"), At("both/HELP.DOC"));  // the lowest in byte order
}

TEST_F(FindAlongPathTest, NothingFoundIsEmpty) {
    SetPath(At("a") + ":" + At("c"));  // c holds a directory of that name, not a file
    EXPECT_EQ(platform::FindAlongPath("HELP.DOC"), "");
    ::unsetenv("PATH");
    EXPECT_EQ(platform::FindAlongPath("HELP.DOC"), "");
}

}  // namespace
}  // namespace quire
