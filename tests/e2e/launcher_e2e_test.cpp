// The X command in the real viewer: small scripts on PATH that record how
// they were run, the terminal handed to them in the modes the viewer found and
// taken back, the return prompt, the choice among several, the failure texts,
// Ctrl-C during a child, and the look-up that never uses the current directory
// unless PATH names it; a signal that ends the viewer at the return prompt.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/e2e/harness.h"
#include "tests/support/support.h"

namespace quire {
namespace {

using e2e::Ansi;
using e2e::ShowsKeyHints;

constexpr std::string_view ReturnPrompt = "Press any key to return to text viewer";

// A viewer bound with the lines, in a scratch directory with a bin/ of scripts.
struct Scene {
    explicit Scene(const std::vector<std::string>& lines)
        : viewer(test::BuildAreas(test::TextManuscript(lines))) {
        std::filesystem::create_directory(Dir() / "bin");
    }

    std::filesystem::path Dir() const { return viewer.directory.path; }

    // A script of the name (below the directory) with the body after its #! line.
    void PutScript(const std::string& name, const std::string& body, mode_t mode = 0755) const {
        std::filesystem::path path = Dir() / name;
        std::ofstream(path) << "#!/bin/sh\n" << body;
        chmod(path.c_str(), mode);
    }

    // A script that writes its arguments, one a line, to <name>.ran.
    void PutRecorder(const std::string& name, const std::string& below = "bin") const {
        PutScript(below + "/" + name,
                  "printf '%s\\n' \"$@\" > '" + (Dir() / (name + ".ran")).string() + "'\n");
    }

    // What a file in the directory holds, or "(none)".
    std::string Read(const std::string& name) const {
        std::ifstream file(Dir() / name);
        if (!file) return "(none)";
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // The options that run the viewer under a shell script which notes the
    // terminal's modes before and after it (files before and after) and its
    // exit code (file status).
    e2e::Options OptionsNotingModes() const {
        const std::string dir = Dir().string();
        PutScript("around", "stty -g > '" + dir + "/before'\n\"$@\"\necho $? > '" + dir +
                                "/status'\nstty -g > '" + dir + "/after'\n");
        e2e::Options options = Options();
        options.arguments = {options.program};
        options.program = dir + "/around";
        return options;
    }

    // The viewer's options with PATH naming bin/ (and more, when given) and the system's tools.
    e2e::Options Options(const std::string& morePath = "") const {
        e2e::Options options = viewer.Options();
        options.environment = {{"PATH", (Dir() / "bin").string() + morePath + ":/usr/bin:/bin"},
                               {"HOME", "/home-of-the-reader"}};
        return options;
    }

    e2e::BoundViewer viewer;
};

// True when the return prompt stands centred on the next-to-last row.
bool ShowsReturnPrompt(const e2e::Session& s) { return s.RowText(s.Rows() - 1).find(ReturnPrompt) == 21; }

TEST(LauncherEndToEnd, OneProgramLineRunsAtOnceAndTheViewerComesBackWhole) {
    Scene scene({"Before the program line", "[X:REC one \"two three\"]Press X to run it", "After it"});
    scene.PutRecorder("rec");
    e2e::Session quire(scene.Options());
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();
    const std::string before = quire.ScreenText();
    EXPECT_EQ(quire.RowText(3).substr(0, 20), "Press X to run it   ");

    quire.Type('x');
    ASSERT_TRUE(quire.WaitFor(ShowsReturnPrompt)) << quire.ScreenText();
    EXPECT_FALSE(quire.AltScreen()) << "the child's screen is the normal one";
    EXPECT_TRUE(quire.CursorVisible());
    EXPECT_TRUE(quire.Contains("Executing REC")) << quire.ScreenText();
    EXPECT_EQ(quire.Cell(22, 24).fore, Ansi(14));
    EXPECT_EQ(quire.Cell(22, 24).back, Ansi(0));
    EXPECT_EQ(scene.Read("rec.ran"), "one\ntwo three\n");

    quire.Type('k');
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();
    EXPECT_TRUE(quire.AltScreen());
    EXPECT_EQ(quire.ScreenText(), before);
    quire.Type('q');
    EXPECT_EQ(quire.WaitForExit(), 0);
}

TEST(LauncherEndToEnd, SeveralProgramLinesAreChosenWithTheArrows) {
    Scene scene({"[X -P:first]first", "plain", "[X -P:second]second"});
    scene.PutRecorder("first");
    scene.PutRecorder("second");
    e2e::Session quire(scene.Options());
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();
    quire.Type('x');
    ASSERT_TRUE(quire.WaitForText("Select program to execute")) << quire.ScreenText();
    EXPECT_EQ(quire.Cell(1, 25).fore, Ansi(14));
    EXPECT_EQ(quire.Cell(1, 25).back, Ansi(4));
    EXPECT_EQ(quire.Cell(80, 2).back, Ansi(3));
    quire.Press(VTERM_KEY_DOWN);
    ASSERT_TRUE(quire.WaitFor([](const e2e::Session& s) { return s.Cell(80, 4).back == Ansi(3); }))
        << quire.ScreenText();
    EXPECT_NE(quire.Cell(80, 2).back, Ansi(3));
    quire.Press(VTERM_KEY_ENTER);
    // -P: straight back, no key needed.
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();
    EXPECT_EQ(scene.Read("second.ran"), "\n");
    EXPECT_EQ(scene.Read("first.ran"), "(none)");
    EXPECT_NE(quire.Cell(80, 4).back, Ansi(3));
}

TEST(LauncherEndToEnd, FailuresAreToldAndTheViewerGoesOn) {
    struct Case {
        const char* line;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"[X:missing]", "MISSING not found.  Press any key."},
        {"[X:plain]", "Cannot execute PLAIN   Press any key."},
        {"[X:notes]", "NOTES not found.  Press any key."},  // a directory of the name
        {"[X:here]", "HERE not found.  Press any key."},    // beside the viewer, PATH does not name it
    };
    for (const Case& c : cases) {
        Scene scene({c.line});
        scene.PutScript("bin/plain", "", 0644);
        std::filesystem::create_directory(scene.Dir() / "bin" / "notes");
        scene.PutRecorder("here", ".");
        e2e::Session quire(scene.Options());
        ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << c.line << "\n" << quire.ScreenText();
        quire.Type('x');
        ASSERT_TRUE(quire.WaitForText(c.text)) << c.line << "\n" << quire.ScreenText();
        EXPECT_NE(quire.RowText(10).find(c.text), std::string::npos) << c.line;
        EXPECT_TRUE(quire.AltScreen()) << c.line;
        quire.Type('k');
        ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << c.line << "\n" << quire.ScreenText();
        EXPECT_EQ(scene.Read("here.ran"), "(none)") << c.line;
        quire.Type('q');
        EXPECT_EQ(quire.WaitForExit(), 0) << c.line;
    }
}

TEST(LauncherEndToEnd, TheCurrentDirectoryCountsOnlyWhenPathNamesIt) {
    Scene scene({"[X -P:here]", "[X -P:./here]"});
    scene.PutRecorder("here", ".");
    e2e::Session quire(scene.Options(":."));
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();
    quire.Type('x');
    ASSERT_TRUE(quire.WaitForText("Select program")) << quire.ScreenText();
    quire.Press(VTERM_KEY_ENTER);
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();
    EXPECT_EQ(scene.Read("here.ran"), "\n");
    std::filesystem::remove(scene.Dir() / "here.ran");
    quire.Type('x');  // "./here" is a path: no PATH needed
    ASSERT_TRUE(quire.WaitForText("Select program")) << quire.ScreenText();
    quire.Press(VTERM_KEY_DOWN);
    quire.Press(VTERM_KEY_ENTER);
    ASSERT_TRUE(quire.WaitFor([&](const e2e::Session& s) {
        return ShowsKeyHints(s) && scene.Read("here.ran") != "(none)";
    })) << quire.ScreenText();
    EXPECT_EQ(scene.Read("here.ran"), "\n");
}

TEST(LauncherEndToEnd, TheTailReachesTheProgramLiterally) {
    Scene scene({"[X -P:rec * $HOME ; `id` a|b >out \"$PATH x\"]"});
    scene.PutRecorder("rec");
    std::ofstream(scene.Dir() / "a-file-for-the-star");
    e2e::Session quire(scene.Options());
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();
    quire.Type('x');
    ASSERT_TRUE(quire.WaitFor([&](const e2e::Session&) { return scene.Read("rec.ran") != "(none)"; }))
        << quire.ScreenText();
    EXPECT_EQ(scene.Read("rec.ran"), "*\n$HOME\n;\n`id`\na|b\n>out\n$PATH x\n");
    EXPECT_FALSE(std::filesystem::exists(scene.Dir() / "out"));
}

TEST(LauncherEndToEnd, CtrlCEndsTheChildAndTheViewerCarriesOn) {
    Scene scene({"[X:slow]"});
    scene.PutScript("bin/slow",
                    "echo child started\nsleep 5\necho > '" + (scene.Dir() / "finished").string() + "'\n");
    e2e::Session quire(scene.Options());
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();
    quire.Type('x');
    ASSERT_TRUE(quire.WaitForText("child started")) << quire.ScreenText();
    quire.Send("\x03");
    ASSERT_TRUE(quire.WaitFor(ShowsReturnPrompt, 2000)) << quire.ScreenText();
    EXPECT_FALSE(std::filesystem::exists(scene.Dir() / "finished"));
    quire.Type('k');
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();
    quire.Type('q');
    EXPECT_EQ(quire.WaitForExit(), 0);
}

TEST(LauncherEndToEnd, CtrlZDuringAChildLeavesTheTerminalToTheChild) {
    // Here the viewer's process group has no shell to stop it for, so Ctrl-Z
    // stops nothing; the viewer must not take the terminal back meanwhile.
    Scene scene({"[X:asks]"});
    scene.PutScript("bin/asks", "echo child started\nread answer\necho \"child got $answer\"\n");
    e2e::Session quire(scene.Options());
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();
    quire.Type('x');
    ASSERT_TRUE(quire.WaitForText("child started")) << quire.ScreenText();
    quire.Send("\x1a");
    quire.Send("yes\r");
    ASSERT_TRUE(quire.WaitForText("child got yes")) << quire.ScreenText();
    ASSERT_TRUE(quire.WaitFor(ShowsReturnPrompt)) << quire.ScreenText();
    EXPECT_FALSE(quire.AltScreen());
    quire.Type('k');
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();
    quire.Type('q');
    EXPECT_EQ(quire.WaitForExit(), 0);
}

TEST(LauncherEndToEnd, TheTerminalModesAreTheSameBeforeDuringAndAfter) {
    Scene scene({"[X:modes]"});
    const std::string dir = scene.Dir().string();
    scene.PutScript("bin/modes", "stty -g > '" + dir + "/during'\nstty -a > '" + dir + "/during-a'\n");
    e2e::Session quire(scene.OptionsNotingModes());
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();
    quire.Type('x');
    ASSERT_TRUE(quire.WaitFor(ShowsReturnPrompt)) << quire.ScreenText();
    quire.Type('k');
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();
    quire.Type('q');
    EXPECT_EQ(quire.WaitForExit(), 0);
    EXPECT_NE(scene.Read("before"), "(none)");
    EXPECT_EQ(scene.Read("during"), scene.Read("before"));
    EXPECT_EQ(scene.Read("after"), scene.Read("before"));
    const std::string modes = scene.Read("during-a");
    EXPECT_NE(modes.find(" icanon"), std::string::npos) << modes;
    EXPECT_NE(modes.find(" echo"), std::string::npos) << modes;
}

TEST(LauncherEndToEnd, ASignalThatEndsTheViewerAtTheReturnPromptLeavesTheModesAsFound) {
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        Scene scene({"[X:note]"});
        scene.PutScript("bin/note", "echo $PPID > '" + (scene.Dir() / "viewer").string() + "'\n");
        e2e::Session quire(scene.OptionsNotingModes());
        ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << signal << "\n" << quire.ScreenText();
        quire.Type('x');
        ASSERT_TRUE(quire.WaitFor(ShowsReturnPrompt)) << signal << "\n" << quire.ScreenText();
        const pid_t viewer = std::stoi(scene.Read("viewer"));
        ASSERT_GT(viewer, 1) << signal;
        kill(viewer, signal);
        EXPECT_EQ(quire.WaitForExit(), 0) << signal;
        EXPECT_EQ(scene.Read("status"), std::to_string(128 + signal) + "\n") << signal;
        EXPECT_NE(scene.Read("before"), "(none)") << signal;
        EXPECT_EQ(scene.Read("after"), scene.Read("before")) << signal;
    }
}

TEST(LauncherEndToEnd, ATerminalMadeTooSmallDuringAChildIsWaitedForAndTheReaderKeepsTheirPlace) {
    // Once the viewer ended with exit 1 when the child gave the terminal back
    // smaller than 80x24, the child's modes left behind.
    std::vector<std::string> lines;
    for (int n = 1; n <= 60; ++n)
        lines.push_back(n == 10 ? "[X -P:asks]Run it" : "Line " + std::to_string(n));
    Scene scene(lines);
    scene.PutScript("bin/asks", "echo child started\nread answer\n");
    e2e::Session quire(scene.Options());
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();
    for (int i = 0; i < 3; ++i) quire.Press(VTERM_KEY_DOWN);
    ASSERT_TRUE(quire.WaitFor([](const e2e::Session& s) { return s.RowText(2).starts_with("Line 4 "); }))
        << quire.ScreenText();
    quire.Type('x');
    ASSERT_TRUE(quire.WaitForText("child started")) << quire.ScreenText();
    quire.Resize(20, 60);
    quire.Send("done\r");
    ASSERT_TRUE(quire.WaitForText("The terminal must be at least 80x24")) << quire.ScreenText();
    EXPECT_TRUE(quire.AltScreen());
    EXPECT_FALSE(quire.Contains("Line ")) << quire.ScreenText();
    quire.Press(VTERM_KEY_DOWN);  // kept until the terminal is large enough
    quire.Press(VTERM_KEY_DOWN);
    quire.Resize(30, 80);
    ASSERT_TRUE(quire.WaitFor([](const e2e::Session& s) {
        return s.RowText(30).starts_with(" L:") && s.RowText(2).starts_with("Line 6 ");
    })) << quire.ScreenText();
    EXPECT_TRUE(quire.RowText(29).starts_with("Line 33 ")) << quire.ScreenText();
    quire.Type('q');
    EXPECT_EQ(quire.WaitForExit(), 0);
    EXPECT_EQ(quire.TerminalModes(), quire.ModesAtStart());
}

TEST(LauncherEndToEnd, AChildThatDiesHoldingTheTerminalDoesNotStopTheViewer) {
    // An interactive shell makes its own process group the terminal's
    // foreground one; killed, it cannot give the terminal back.
    Scene scene({"[X:shell]"});
    scene.PutScript("bin/shell", "exec bash --norc --noprofile -i\n");
    e2e::Session quire(scene.Options());
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();
    quire.Type('x');
    ASSERT_TRUE(quire.WaitForText("Executing SHELL")) << quire.ScreenText();
    quire.Send("echo $$ > '" + (scene.Dir() / "shell.pid").string() + "'\r");
    ASSERT_TRUE(quire.WaitFor([&](const e2e::Session&) { return scene.Read("shell.pid") != "(none)"; }))
        << quire.ScreenText();
    const pid_t shell = std::stoi(scene.Read("shell.pid"));
    ASSERT_GT(shell, 1);
    kill(shell, SIGKILL);
    ASSERT_TRUE(quire.WaitFor(ShowsReturnPrompt)) << quire.ScreenText();
    quire.Type('k');
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();
    quire.Type('q');
    EXPECT_EQ(quire.WaitForExit(), 0);
}

}  // namespace
}  // namespace quire
