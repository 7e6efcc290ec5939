// quire.exe under wine in a pseudo-terminal: wine shows the console's cells
// on the terminal and turns its bytes into console key events, so the same
// harness that drives the Linux viewer drives the Windows one. The screens are
// held against the Linux viewer's for the same keys; send to file, printing to
// a PRINTER file, a program line, quitting and the idle wait are looked at on
// their own. Printing through the spooler needs a real Windows.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "manuscript/encode.h"
#include "tests/e2e/harness.h"
#include "tests/support/support.h"

namespace quire {
namespace {

namespace fs = std::filesystem;
using e2e::ShowsKeyHints;

constexpr int WineStartMs = 20000;  // the first screen of a wine program, server running

// The tests' wine prefix, made once in the build tree (wineboot -i), its
// server kept running from the first test to the last so that each program
// starts in about a second.
std::string PrefixPath() { return test::BuildDirectory() + "/wine-prefix"; }

// Runs a command of wine's with the prefix's environment; its exit status.
int RunWine(const std::string& command) {
    const std::string line = "env -u DISPLAY WINEPREFIX='" + PrefixPath() + "' WINEDEBUG=-all " + command +
                             " >/dev/null 2>&1";
    return std::system(line.c_str());
}

class WinePrefix : public ::testing::Environment {
  public:
    void SetUp() override {
        if (!fs::exists(PrefixPath() + "/system.reg")) {
            ASSERT_EQ(RunWine("wineboot -i"), 0);
        }
        RunWine("wineserver -p");  // fails only when one already runs, as wanted
    }
    void TearDown() override { RunWine("wineserver -k"); }
};
const auto* const Prefix = ::testing::AddGlobalTestEnvironment(new WinePrefix);

// The Windows form of a Linux path, as wine's drive Z: shows it.
std::string WindowsPath(const fs::path& path) {
    std::string windows = "Z:" + fs::absolute(path).string();
    for (char& c : windows)
        if (c == '/') c = '\\';
    return windows;
}

// The options that run a Windows program under wine in the directory.
e2e::Options WineOptions(const std::string& program, const std::string& directory) {
    e2e::Options options;
    options.program = program;
    options.prefix = {"wine"};
    options.directory = directory;
    options.environment = {{"WINEPREFIX", PrefixPath()}, {"WINEDEBUG", "-all"}, {"HOME", test::BuildDirectory()}};
    return options;
}

// build/quire.exe, with the default manuscript, in the build directory.
e2e::Options DefaultQuireExe() { return WineOptions(test::BuildDirectory() + "/quire.exe", test::BuildDirectory()); }

// A copy of the Windows viewer with the areas bound into it, in a fresh
// directory it also runs in.
struct BoundExe {
    explicit BoundExe(const std::vector<uint8_t>& areas) : program(directory / "bound.exe") {
        std::string error;
        const std::string viewer = test::BuildDirectory() + "/viewers/quire-windows-x86_64.exe";
        if (!encode::BindIntoExecutable(viewer, program, areas, error)) ADD_FAILURE() << error;
    }
    e2e::Options Options() const { return WineOptions(program, directory.path); }

    test::ScratchDirectory directory;
    std::string program;
};

// Two lines that may be printed and sent to a file.
std::vector<uint8_t> TwoLines() {
    encode::ManuscriptContent content = test::TextManuscript({"First \006bold\005 line", "second"});
    content.title = "Output";
    content.outputPermission = 2;
    return test::BuildAreas(content);
}

// Sends keys, then waits for a text to show.
void Answer(e2e::Session& quire, std::string_view keys, std::string_view next) {
    quire.Send(keys);
    ASSERT_TRUE(quire.WaitForText(next, 10000)) << "after " << keys << ":\n" << quire.ScreenText();
}

// The keys of one step, given to a session.
using Step = void (*)(e2e::Session&);

TEST(WineEndToEnd, EveryScreenIsTheLinuxViewersCellByCell) {
    struct Case {
        const char* name;
        Step keys;
    };
    const Case cases[] = {
        {"the first screen", [](e2e::Session&) {}},
        {"a section chosen", [](e2e::Session& s) { s.Press(VTERM_KEY_ENTER); }},
        {"PgDn", [](e2e::Session& s) { s.Press(VTERM_KEY_PAGEDOWN); }},
        {"Down", [](e2e::Session& s) { s.Press(VTERM_KEY_DOWN); }},
        {"End", [](e2e::Session& s) { s.Press(VTERM_KEY_END); }},
        {"Home", [](e2e::Session& s) { s.Press(VTERM_KEY_HOME); }},
        {"the section menu", [](e2e::Session& s) { s.Type('m'); }},
        {"its third section", [](e2e::Session& s) {
             s.Press(VTERM_KEY_DOWN);
             s.Press(VTERM_KEY_DOWN);
             s.Press(VTERM_KEY_ENTER);
         }},
        {"the search's question", [](e2e::Session& s) { s.Type('f'); }},
        {"the search's text", [](e2e::Session& s) { s.Send("the\r"); }},
        {"a word found and marked", [](e2e::Session& s) { s.Type('g'); }},
        {"the search repeated", [](e2e::Session& s) { s.Type('r'); }},
        {"the Info box", [](e2e::Session& s) { s.Type('i'); }},
        {"the Info box gone", [](e2e::Session& s) { s.Press(VTERM_KEY_ESCAPE); }},
        {"the help screen", [](e2e::Session& s) { s.Press(static_cast<VTermKey>(VTERM_KEY_FUNCTION(1))); }},
        {"the help left", [](e2e::Session& s) { s.Press(VTERM_KEY_ESCAPE); }},
        {"Alt-C", [](e2e::Session& s) { s.Type('c', VTERM_MOD_ALT); }},
        {"Alt-C again", [](e2e::Session& s) { s.Type('c', VTERM_MOD_ALT); }},
        {"the quit question", [](e2e::Session& s) { s.Type('x'), s.Press(VTERM_KEY_ESCAPE); }},
    };
    e2e::Session linux({});
    e2e::Session windows(DefaultQuireExe());
    ASSERT_TRUE(linux.WaitForText("Select with arrow keys")) << linux.ScreenText();
    ASSERT_TRUE(windows.WaitForText("Select with arrow keys", WineStartMs)) << windows.ScreenText();
    for (const Case& c : cases) {
        const std::string before = linux.ScreenText();
        c.keys(linux);
        linux.WaitFor([&](const e2e::Session& s) { return s.ScreenText() != before; }, 1000);
        c.keys(windows);
        EXPECT_TRUE(windows.WaitFor(
            [&](const e2e::Session& s) { return e2e::ScreenDifference(linux, s, true).empty(); }, 10000))
            << c.name << ":\n"
            << e2e::ScreenDifference(linux, windows, true) << windows.ScreenText();
    }
}

}  // namespace
}  // namespace quire
