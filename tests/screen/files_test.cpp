// The help file's places and its look-up by stat: the order of the places and
// of the two names, only regular files counted, paths made absolute and kept
// within their room; and the bounded read that refuses anything not a file.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/support.h"

namespace quire {
namespace {

namespace fs = std::filesystem;

// A temporary tree; the test runs with its current directory and PATH set
// and gets both back afterwards.
class FilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root = scratch.path;
        for (const char* directory : {"cwd", "a", "b", "c/HELP.DOC", "d/a", "d/e"})
            fs::create_directories(root / directory);
        fs::create_directory_symlink(root / "d/e", root / "link");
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
    std::string At(const std::string& file) { return (root / file).string(); }

    test::ScratchDirectory scratch;
    fs::path root, savedDirectory;
    std::string savedPath;
    bool hadPath = false;
};

TEST_F(FilesTest, HelpFilePlacesComeInTheirOrder) {
    ::setenv("PATH", (At("a") + "::" + At("b") + ":").c_str(), 1);
    const std::vector<std::string> places = platform::HelpFilePlaces();
    const std::string program = fs::read_symlink("/proc/self/exe").parent_path().string();
    ASSERT_EQ(places.size(), 6u);
    EXPECT_EQ(places[0], ".");
    EXPECT_EQ(places[1], At("a")) << "empty PATH entries name no directory";
    EXPECT_EQ(places[2], At("b"));
    EXPECT_EQ(places[3], program) << "the running program's directory";
    EXPECT_TRUE(places[4].starts_with(program + "/") && places[4].ends_with("share/quire")) << places[4];
    EXPECT_TRUE(fs::path(places[5]).is_absolute() && places[5].ends_with("/share/quire")) << places[5];

    ::unsetenv("PATH");
    EXPECT_EQ(platform::HelpFilePlaces().size(), 4u);
}

TEST_F(FilesTest, TheFirstRegularFileOfTheNamesWins) {
    struct Case {
        std::vector<std::string> files;  // made before the look-up, below the root
        std::vector<std::string> directories;
        std::string found;  // below the root; empty: nothing
    };
    const Case cases[] = {
        {{"a/help.doc", "b/HELP.DOC"}, {"a", "b"}, "a/help.doc"},  // every name in a place before the next
        {{"a/help.doc", "a/HELP.DOC"}, {"a"}, "a/HELP.DOC"},       // HELP.DOC before help.doc
        {{"a/Help.Doc", "b/help.doc"}, {"a", "b"}, "b/help.doc"},  // no other spelling
        {{"b/HELP.DOC"}, {"c", "b"}, "b/HELP.DOC"},                // c/HELP.DOC is a directory
        {{"a/HELP.DOC"}, {"../a"}, "a/HELP.DOC"},                  // relative places give absolute paths
        {{"d/a/HELP.DOC"}, {"link/../a"}, "d/a/HELP.DOC"},         // ".." after a link: the target's parent
        {{"d/e/HELP.DOC"}, {"link"}, "link/HELP.DOC"},             // a link without ".." stays as written
        {{"cwd/HELP.DOC"}, {".//./"}, "cwd/HELP.DOC"},             // "." and empty steps left out
        {{"a/HELP.DOC"}, {".", "missing", "b"}, ""},
    };
    for (const Case& c : cases) {
        for (const std::string& file : c.files) Touch(file);
        std::vector<std::string> directories;
        for (const std::string& directory : c.directories)
            directories.push_back(directory.starts_with(".") ? directory : At(directory));
        EXPECT_EQ(platform::FindRegularFile(directories, {"HELP.DOC", "help.doc"}, 4096),
                  c.found.empty() ? "" : At(c.found))
            << c.files.front() << " in " << c.directories.front();
        for (const std::string& file : c.files) fs::remove(root / file);
    }
}

TEST_F(FilesTest, AFifoOrAPathTooLongIsPassedOver) {
    ASSERT_EQ(mkfifo(At("a/HELP.DOC").c_str(), 0600), 0);
    Touch("b/HELP.DOC");
    EXPECT_EQ(platform::FindRegularFile({At("a"), At("b")}, {"HELP.DOC"}, 4096), At("b/HELP.DOC"));
    // A place whose path does not fit the room is passed over, not cut.
    const fs::path deep = root / std::string(90, 'd');
    fs::create_directories(deep);
    std::ofstream(deep / "HELP.DOC") << "help\n";
    EXPECT_EQ(platform::FindRegularFile({deep.string(), At("b")}, {"HELP.DOC"}, 80),
              At("b/HELP.DOC").size() <= 80 ? At("b/HELP.DOC") : "");
    EXPECT_EQ(platform::FindRegularFile({deep.string()}, {"HELP.DOC"}, 80), "");
}

TEST_F(FilesTest, OnlyARegularFileIsReadAndNoFurtherThanTheLimit) {
    std::ofstream(root / "a/HELP.DOC") << "0123456789";
    std::string bytes = "old";
    EXPECT_TRUE(platform::ReadRegularFile(At("a/HELP.DOC"), 100, bytes));
    EXPECT_EQ(bytes, "0123456789");
    EXPECT_TRUE(platform::ReadRegularFile(At("a/HELP.DOC"), 4, bytes));
    EXPECT_EQ(bytes, "0123");

    // A FIFO without a writer would block an ordinary open for ever.
    ASSERT_EQ(mkfifo(At("b/HELP.DOC").c_str(), 0600), 0);
    for (const char* path : {"b/HELP.DOC", "c/HELP.DOC", "missing"}) {
        EXPECT_FALSE(platform::ReadRegularFile(At(path), 100, bytes)) << path;
        EXPECT_EQ(bytes, "") << path;
    }
    EXPECT_FALSE(platform::ReadRegularFile("/dev/zero", 100, bytes)) << "a device";
}

}  // namespace
}  // namespace quire
