// The viewer as it travels: one static file that runs in an empty root, with
// nothing of the system but the kernel and one terminal description, its help
// the copy it carries.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "tests/e2e/harness.h"
#include "tests/support/support.h"

namespace quire {
namespace {

namespace fs = std::filesystem;

// The terminal description the harness's terminal needs, where this system keeps it.
fs::path TerminalDescription() {
    for (const char* place : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo", "/usr/lib/terminfo"})
        if (fs::path entry = fs::path(place) / "x/xterm-256color"; fs::is_regular_file(entry)) return entry;
    return {};
}

TEST(TravelEndToEnd, TheViewerRunsInAnEmptyRootWithItsHelpInside) {
    if (geteuid() != 0) GTEST_SKIP() << "entering an empty root with chroot needs root";
    const fs::path description = TerminalDescription();
    ASSERT_FALSE(description.empty()) << "no xterm-256color description on this system";
    test::ScratchDirectory root;
    e2e::BindViewer(test::BuildAreas(test::TextManuscript({"A line read in an empty root"})), root.path);
    fs::create_directories(root / "usr/share/terminfo/x");
    fs::copy_file(description, root / "usr/share/terminfo/x/xterm-256color");

    e2e::Options options;
    options.program = "/usr/sbin/chroot";
    options.arguments = {root.path, "/quire"};
    options.runner.clear();
    e2e::Session quire(options);
    ASSERT_TRUE(quire.WaitFor(e2e::ShowsKeyHints)) << quire.ScreenText();
    EXPECT_TRUE(quire.Contains("A line read in an empty root")) << quire.ScreenText();
    quire.Type('h');
    ASSERT_TRUE(quire.WaitForText(" Help ")) << quire.ScreenText();
    EXPECT_TRUE(quire.Contains("PgUp / PgDn")) << quire.ScreenText();
    quire.Type(' ');
    ASSERT_TRUE(quire.WaitFor(e2e::ShowsKeyHints)) << quire.ScreenText();
    quire.Type('q');
    EXPECT_EQ(quire.WaitForExit(), 0);
}

}  // namespace
}  // namespace quire
