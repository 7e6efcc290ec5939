// The real viewer against what a terminal and its user can throw at it: every
// way out gives the terminal back as found, floods and malformed bytes leave it
// working, the terminal's own strings are no keys, a too-small terminal holds
// the keys until it is large again, and the help file is found beside the
// program and in an install, and never hangs it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "manuscript/encode.h"
#include "tests/e2e/harness.h"
#include "tests/support/support.h"

namespace quire {
namespace {

using e2e::ShowsKeyHints;

// 120 numbered lines, with the two sections "First" and "Second" (the viewer
// opens on its menu) or without sections.
std::vector<uint8_t> NumberedManuscript(bool sections) {
    std::vector<std::string> lines;
    for (int n = 1; n <= 120; ++n) lines.push_back("Line " + std::to_string(n));
    encode::ManuscriptContent content = test::TextManuscript(lines);
    content.title = "Input";
    if (sections) {
        content.sectionTitles = {"First", "Second"};
        content.sectionLines = {1, 61};
    }
    return test::BuildAreas(content);
}

// True when the bottom row shows the position of line `last`.
auto ShowsLast(int last) {
    std::string number = std::to_string(last);
    number.insert(0, 5 - number.size(), ' ');
    return [number](const e2e::Session& s) {
        return ShowsKeyHints(s) && s.RowText(s.Rows()).substr(3, 5) == number;
    };
}

// The terminal as the viewer found it: its modes, the normal screen, a cursor.
void ExpectGivenBack(const e2e::Session& quire, const std::string& way) {
    EXPECT_EQ(quire.TerminalModes(), quire.ModesAtStart()) << way << ": the modes (stty -g)";
    EXPECT_FALSE(quire.AltScreen()) << way;
    EXPECT_TRUE(quire.CursorVisible()) << way;
}

TEST(InputEndToEnd, EveryWayOutGivesTheTerminalBackAsFound) {
    struct Way {
        const char* name;
        std::vector<std::string> keys;  // sent once the page shows, each after a pause; none: the signal
        int signal;
        int exitCode;
    };
    const Way ways[] = {
        {"Q", {"q"}, 0, 0},
        {"the quit question", {"\x1b", "y"}, 0, 0},
        {"SIGTERM", {}, SIGTERM, 128 + SIGTERM},
        {"SIGHUP", {}, SIGHUP, 128 + SIGHUP},
        {"SIGINT", {}, SIGINT, 128 + SIGINT},
        {"SIGQUIT", {}, SIGQUIT, 128 + SIGQUIT},  // once dumped core with the terminal raw
        {"SIGSEGV", {}, SIGSEGV, 128 + SIGSEGV},
        {"SIGBUS", {}, SIGBUS, 128 + SIGBUS},
        {"SIGFPE", {}, SIGFPE, 128 + SIGFPE},
        {"SIGILL", {}, SIGILL, 128 + SIGILL},
        {"SIGABRT", {}, SIGABRT, 128 + SIGABRT},
    };
    e2e::BoundViewer viewer(NumberedManuscript(false));
    for (const Way& way : ways) {
        e2e::Session quire(viewer.Options());
        ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << way.name << "\n" << quire.ScreenText();
        ASSERT_NE(quire.TerminalModes(), quire.ModesAtStart()) << "the viewer runs in modes of its own";
        if (way.keys.empty()) kill(quire.Pid(), way.signal);
        for (const std::string& keys : way.keys) {
            quire.Send(keys);
            quire.WaitFor([](const e2e::Session&) { return true; });  // past the Esc delay
        }
        EXPECT_EQ(quire.WaitForExit(), way.exitCode) << way.name;
        ExpectGivenBack(quire, way.name);
    }
}

TEST(InputEndToEnd, FloodsAndMalformedBytesLeaveTheViewerWorking) {
    // 70,000 Esc bytes at once took a stack frame each and crashed the viewer;
    // a Latin-1 "é" (E9h, no UTF-8) before a function key ended it as a hang-up.
    const std::string flood(70000, '\x1b');
    const std::string stray = "\xe9";

    // In the text (no sections: each Esc asks to quit, the next one says no).
    e2e::BoundViewer plain(NumberedManuscript(false));
    e2e::Session text(plain.Options());
    ASSERT_TRUE(text.WaitFor(ShowsKeyHints)) << text.ScreenText();
    text.Send(flood);
    text.Send(stray + "\x1b[6~");  // PgDn
    ASSERT_TRUE(text.WaitFor(ShowsLast(45), 20000)) << text.ScreenText();
    text.Send(stray + "\x1bOB");  // Down
    EXPECT_TRUE(text.WaitFor(ShowsLast(46))) << text.ScreenText();
    text.Type('q');
    EXPECT_EQ(text.WaitForExit(), 0);
    ExpectGivenBack(text, "after the text's flood");

    // In the section menu (each Esc opens its Quit box, the next one closes it).
    e2e::BoundViewer sectioned(NumberedManuscript(true));
    e2e::Session menu(sectioned.Options());
    ASSERT_TRUE(menu.WaitForText("Select with arrow keys")) << menu.ScreenText();
    menu.Send(flood);
    menu.Send(stray + "\x1bOB" + stray + "\r");  // Down, Enter: the second section
    ASSERT_TRUE(menu.WaitFor(ShowsLast(83), 20000)) << menu.ScreenText();
    EXPECT_EQ(menu.RowText(2).substr(0, 8), "Line 61 ");
    menu.Type('q');
    EXPECT_EQ(menu.WaitForExit(), 0);
    ExpectGivenBack(menu, "after the menu's flood");
}

TEST(InputEndToEnd, TheTerminalsStringsAreNoKeys) {
    // A title report and a cursor-style reply, each holding a q, once ended the viewer.
    e2e::BoundViewer plain(NumberedManuscript(false));
    e2e::Session quire(plain.Options());
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();
    quire.Send("\x1b]0;q\x07");
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();
    quire.Send("\x1bP1$r2 q\x1b\\\x1b[6~");  // and PgDn
    ASSERT_TRUE(quire.WaitFor(ShowsLast(45))) << quire.ScreenText();
    EXPECT_EQ(quire.Output().find("Quit?"), std::string::npos) << "an Esc of theirs asked to quit";
    quire.Type('q');
    EXPECT_EQ(quire.WaitForExit(), 0);
}

TEST(InputEndToEnd, ATooSmallTerminalSaysSoAndKeepsTheKeysForLater) {
    e2e::BoundViewer viewer(NumberedManuscript(false));
    e2e::Session quire(viewer.Options());
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();
    quire.Resize(20, 60);
    ASSERT_TRUE(quire.WaitForText("The terminal must be at least 80x24")) << quire.ScreenText();
    EXPECT_EQ(quire.RowText(11).find("The terminal must"), 12u) << "centred: " << quire.RowText(11);
    quire.Send("\x1b[6~");  // PgDn while too small: kept, not acted on
    quire.Resize(22, 100);
    ASSERT_TRUE(quire.WaitFor([](const e2e::Session& s) {
        return s.RowText(12).find("The terminal must") == 32;
    })) << quire.ScreenText();
    EXPECT_FALSE(quire.Contains("Line ")) << "nothing else shows meanwhile\n" << quire.ScreenText();
    quire.Resize(25, 80);
    EXPECT_TRUE(quire.WaitFor(ShowsLast(45))) << quire.ScreenText();
    EXPECT_EQ(quire.RowText(2).substr(0, 8), "Line 23 ");
    quire.Type('q');
    EXPECT_EQ(quire.WaitForExit(), 0);
    ExpectGivenBack(quire, "after the hold");
}

// The state letter of the process in /proc (T while it is stopped).
char ProcessState(pid_t pid) {
    const std::string stat = test::FileBytes("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() ? '?' : stat[close + 2];
}

// Options that run the viewer as the foreground job of a shell with job
// control, so that a stop stops it (a process group without one is never
// stopped). The shell notes the viewer's pid in the file "pid", waits for the
// file "go", runs the commands, and brings the viewer back with fg.
e2e::Options AsStoppableJob(const e2e::BoundViewer& viewer, const std::string& commands) {
    const std::string dir = viewer.directory.path;
    test::PutFile(viewer.directory / "job", "set -m\nsh -c 'echo $$ > \"$0\"; exec \"$@\"' '" + dir +
                                                "/pid' \"$@\"\nuntil [ -e '" + dir +
                                                "/go' ]; do sleep 0.01; done\n" + commands + "fg\n");
    e2e::Options options = viewer.Options();
    options.arguments = {dir + "/job", options.program};
    options.program = "/bin/bash";
    return options;
}

TEST(InputEndToEnd, StoppedFromOutsideTheTerminalIsGivenBackAndTakenAgainOnGoingOn) {
    // SIGTSTP stopped the viewer with the terminal raw and on the alternate screen.
    e2e::BoundViewer viewer(NumberedManuscript(false));
    e2e::Session quire(AsStoppableJob(viewer, ""));
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();
    quire.Press(VTERM_KEY_DOWN);
    ASSERT_TRUE(quire.WaitFor(ShowsLast(24))) << quire.ScreenText();
    const pid_t pid = std::stoi(test::FileBytes(viewer.directory / "pid"));

    kill(pid, SIGTSTP);
    ASSERT_TRUE(quire.WaitFor([&](const e2e::Session&) { return ProcessState(pid) == 'T'; }, 2000));
    ExpectGivenBack(quire, "stopped");
    quire.Resize(30, 80);  // while stopped: no SIGWINCH reaches the viewer
    test::PutFile(viewer.directory / "go", "");
    ASSERT_TRUE(quire.WaitFor(ShowsLast(29))) << quire.ScreenText();
    EXPECT_TRUE(quire.AltScreen());
    EXPECT_EQ(quire.RowText(2).substr(0, 7), "Line 2 ");
    EXPECT_EQ(quire.RowText(29).substr(0, 8), "Line 29 ");
    quire.Type('q');
    EXPECT_EQ(quire.WaitForExit(), 0);
    ExpectGivenBack(quire, "at the end");
}

TEST(InputEndToEnd, GoingOnAfterAStopItCouldNotCatchTakesTheTerminalAgain) {
    // SIGSTOP cannot be caught: the shell had the terminal meanwhile, and after
    // fg the viewer went on in the shell's cooked modes on the shell's screen,
    // its keys echoed and held back by the line editing.
    e2e::BoundViewer viewer(NumberedManuscript(false));
    // While the viewer is stopped, the job's shell puts the terminal back in
    // cooked mode on its normal screen, as an interactive shell does.
    e2e::Session quire(AsStoppableJob(viewer, "stty sane\nprintf '\\033[?1049l'\n"));
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();
    const pid_t pid = std::stoi(test::FileBytes(viewer.directory / "pid"));

    const size_t shownBefore = quire.Output().size();
    kill(pid, SIGSTOP);
    ASSERT_TRUE(quire.WaitFor([&](const e2e::Session&) { return ProcessState(pid) == 'T'; }, 2000));
    test::PutFile(viewer.directory / "go", "");
    // Going on, the viewer draws its whole screen again (about the first
    // screen's bytes once more) on its own screen.
    ASSERT_TRUE(quire.WaitFor([&](const e2e::Session& s) {
        return s.Output().size() > shownBefore + shownBefore / 2 && s.AltScreen() && ShowsKeyHints(s);
    })) << quire.ScreenText();
    quire.Press(VTERM_KEY_DOWN);  // cooked, the key would wait in the line editor
    ASSERT_TRUE(quire.WaitFor(ShowsLast(24))) << quire.ScreenText();
    EXPECT_EQ(quire.RowText(2).substr(0, 7), "Line 2 ");
    quire.Type('q');
    EXPECT_EQ(quire.WaitForExit(), 0);  // the modes are then the job shell's to set
}

// Options that run the program from the directory with only /usr/bin and /bin on PATH.
e2e::Options RunFrom(const std::string& program, const std::string& directory) {
    e2e::Options options = e2e::RunIn(program, directory);
    options.environment = {{"PATH", "/usr/bin:/bin"}};
    return options;
}

// Opens the help and tells whether it showed the shipped HELP.DOC.
bool ShowsTheHelp(e2e::Session& quire) {
    const auto started = [](const e2e::Session& s) { return ShowsKeyHints(s) || s.Contains("<C>ancel"); };
    if (!quire.WaitFor(started)) return false;
    if (!ShowsKeyHints(quire)) quire.Type('c');  // the section menu: the page first
    if (!quire.WaitFor(ShowsKeyHints)) return false;
    quire.Type('h');
    return quire.WaitForText(" Help ") && quire.WaitForText("Press any key") && quire.Contains("PgUp / PgDn");
}

TEST(InputEndToEnd, TheHelpLiesBesideTheProgramOrInTheInstalledDataDirectory) {
    test::ScratchDirectory elsewhere;
    {  // A bound viewer copied to a directory of its own, with HELP.DOC beside it.
        test::ScratchDirectory books;
        const std::string program = e2e::BindViewer(NumberedManuscript(false), books.path);
        std::filesystem::copy_file(test::BuildDirectory() + "/HELP.DOC", books / "HELP.DOC");
        e2e::Session quire(RunFrom(program, elsewhere.path));
        EXPECT_TRUE(ShowsTheHelp(quire)) << quire.ScreenText();
    }
    {  // An install into a prefix of its own, run by its full path.
        test::ScratchDirectory prefix;
        e2e::PipedRun install = e2e::RunWithoutTerminal(
            QUIRE_CMAKE, {"--install", test::BuildDirectory(), "--prefix", prefix.path});
        ASSERT_EQ(install.exitCode, 0) << install.out << install.err;
        EXPECT_TRUE(std::filesystem::is_regular_file(prefix / "share/quire/HELP.DOC"));
        EXPECT_FALSE(std::filesystem::exists(prefix / "bin/HELP.DOC"));
        e2e::Session quire(RunFrom(prefix / "bin/quire", elsewhere.path));
        EXPECT_TRUE(ShowsTheHelp(quire)) << quire.ScreenText();
    }
}

TEST(InputEndToEnd, AHelpFileThatBecameAFifoIsNotFoundAndHangsNothing) {
    e2e::BoundViewer viewer(NumberedManuscript(false));
    std::ofstream(viewer.directory / "HELP.DOC") << "Keys: all of them\r\n";
    e2e::Session quire(viewer.Options());
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();
    quire.Type('h');  // found, and shown
    ASSERT_TRUE(quire.WaitForText("Keys: all of them")) << quire.ScreenText();
    quire.Type(' ');
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();
    std::filesystem::remove(viewer.directory / "HELP.DOC");
    ASSERT_EQ(mkfifo((viewer.directory / "HELP.DOC").c_str(), 0600), 0);
    quire.Type('h');
    ASSERT_TRUE(quire.WaitForText("Cannot find HELP.DOC")) << quire.ScreenText();
    quire.Type(' ');
    quire.Send("\x1b[6~");
    EXPECT_TRUE(quire.WaitFor(ShowsLast(45))) << quire.ScreenText();
    quire.Type('q');
    EXPECT_EQ(quire.WaitForExit(), 0);
}

TEST(InputEndToEnd, HelpAndVersionNeedNoTerminal) {
    struct Case {
        const char* option;
        const char* begins;
    };
    for (const Case& c : {Case{"--help", "Usage: quire [SCHEME]\n"}, Case{"-h", "Usage: quire [SCHEME]\n"},
                          Case{"--version", "quire 1."}, Case{"-V", "quire 1."}}) {
        e2e::PipedRun run = e2e::RunViewerWithoutTerminal({c.option});
        EXPECT_EQ(run.exitCode, 0) << c.option;
        EXPECT_TRUE(run.out.starts_with(c.begins)) << c.option << "\n" << run.out;
        EXPECT_EQ(run.err, "") << c.option;
    }
    // The usage names every command key, the output commands included.
    const std::string usage = e2e::RunViewerWithoutTerminal({"--help"}).out;
    for (const char* key : {"PgUp", "PgDn", "Home", "End", "M the sections", "F and R", "I the Info box",
                            "P to print", "T to send", "X to run", "Alt-C", "H or F1", "Q to end"})
        EXPECT_NE(usage.find(key), std::string::npos) << key << "\n" << usage;
    // A bound viewer's usage names it as it was called.
    test::ScratchDirectory dir;
    std::filesystem::copy_file(e2e::QuirePath(), dir / "manual");
    const e2e::PipedRun renamed = e2e::RunWithoutTerminal(dir / "manual", {"--help"});
    EXPECT_TRUE(renamed.out.starts_with("Usage: manual [SCHEME]\n")) << renamed.out;
    // A colour scheme still needs the terminal.
    e2e::PipedRun scheme = e2e::RunViewerWithoutTerminal({"7"});
    EXPECT_EQ(scheme.exitCode, 1);
    EXPECT_NE(scheme.err.find("must be a terminal"), std::string::npos) << scheme.err;
}

}  // namespace
}  // namespace quire
