// quire.exe under wine in a pseudo-terminal: wine shows the console's cells
// on the terminal and turns its bytes into console key events, so the same
// harness that drives the Linux viewer drives the Windows one. The screens are
// held against the Linux viewer's for the same keys; send to file, printing to
// a PRINTER file, a program line, quitting and the idle wait are looked at on
// their own. Printing through the spooler needs a real Windows.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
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
    const std::string line =
        "env -u DISPLAY WINEPREFIX='" + PrefixPath() + "' WINEDEBUG=-all " + command + " >/dev/null 2>&1";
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
    options.runner = "/usr/bin/wine";
    options.directory = directory;
    options.environment = {
        {"WINEPREFIX", PrefixPath()}, {"WINEDEBUG", "-all"}, {"HOME", test::BuildDirectory()}};
    return options;
}

// build/quire.exe, with the default manuscript, in the build directory.
e2e::Options DefaultQuireExe() {
    return WineOptions(test::BuildDirectory() + "/quire.exe", test::BuildDirectory());
}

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

// Wine answers more slowly than a terminal: a question waits this long.
constexpr int WineAnswerMs = 10000;

// Sends keys, then waits for a text to show, at wine's pace.
void AnswerUnderWine(e2e::Session& quire, std::string_view keys, std::string_view next) {
    e2e::Answer(quire, keys, next, WineAnswerMs);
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
        {"its third section",
         [](e2e::Session& s) {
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

// The viewer on TwoLines in its own directory under wine, waiting for keys.
struct ExeSession {
    ExeSession() : viewer(TwoLines()), quire(viewer.Options()) {
        EXPECT_TRUE(quire.WaitFor(ShowsKeyHints, WineStartMs)) << quire.ScreenText();
    }
    std::string Path(const std::string& name) const { return viewer.directory / name; }

    BoundExe viewer;
    e2e::Session quire;
};

// The names in a directory, sorted, one a line.
std::string Listing(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    std::string listing;
    for (const std::string& name : names) listing += name + "\n";
    return listing;
}

TEST(WineEndToEnd, SendToFileAsksBeforeOverwritingAndEscKeepsTheEarlierFile) {
    const std::string text = "\r\n\r\nFirst <bold> line\r\nsecond\r\n";
    ExeSession s;
    auto sendTo = [&](std::string_view name) {
        AnswerUnderWine(s.quire, "t", "<W>hole manuscript");
        AnswerUnderWine(s.quire, "w", "Filename to send to:");
        s.quire.Send(name);
        s.quire.Send("\r");
    };
    sendTo("saved.txt");
    ASSERT_TRUE(s.quire.WaitFor(ShowsKeyHints, 10000)) << s.quire.ScreenText();
    EXPECT_EQ(test::FileBytes(s.Path("saved.txt")), text);

    struct Case {
        const char* answer;
        bool overwritten;
    };
    for (const Case& c : {Case{"\x1b", false}, Case{"n", false}, Case{"y", true}}) {
        test::PutFile(s.Path("saved.txt"), "earlier");
        sendTo("saved.txt");
        ASSERT_TRUE(s.quire.WaitForText("File already exists, Overwrite? (Y/N) Y", 10000))
            << s.quire.ScreenText();
        s.quire.Send(c.answer);
        ASSERT_TRUE(s.quire.WaitFor(ShowsKeyHints, 10000)) << c.answer << "\n" << s.quire.ScreenText();
        EXPECT_EQ(test::FileBytes(s.Path("saved.txt")), c.overwritten ? text : "earlier") << c.answer;
        EXPECT_EQ(Listing(s.viewer.directory.path), "bound.exe\nsaved.txt\n") << "no temporary stays";
    }
}

// The name typed goes to the system as UTF-16, which wine writes as UTF-8 on
// Linux; the text's code page 437 letters are written as UTF-8.
TEST(WineEndToEnd, SendToFileWritesTheTypedNameAndTheTextsLettersAsUnicode) {
    encode::ManuscriptContent content = test::TextManuscript({"caf\x82 \xB3 na\x8Bve"});
    content.outputPermission = 2;
    BoundExe viewer(test::BuildAreas(content));
    e2e::Session quire(viewer.Options());
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints, WineStartMs)) << quire.ScreenText();
    AnswerUnderWine(quire, "t", "<W>hole manuscript");
    AnswerUnderWine(quire, "w", "Filename to send to:");
    quire.Send("r" + e2e::Utf8(U'\u00E9') + "sum" + e2e::Utf8(U'\u00E9') + ".txt\r");
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints, 10000)) << quire.ScreenText();
    EXPECT_EQ(test::FileBytes(viewer.directory / "r\xC3\xA9sum\xC3\xA9.txt"),
              "\r\n\r\ncaf\xC3\xA9 \xE2\x94\x82 na\xC3\xAFve\r\n");
}

// The help file's places on Windows: beside quire.exe when neither the
// current folder nor PATH has one, the current folder's first, and the copy
// the viewer carries when there is none anywhere.
TEST(WineEndToEnd, HelpIsFoundBesideTheProgramAndInTheCurrentFolderFirstElseCarried) {
    struct Case {
        const char* name;
        bool besideProgram, inCurrentFolder;
        const char* shown;
    };
    const Case cases[] = {
        {"beside quire.exe", true, false, "the help beside quire.exe"},
        {"in the current folder", true, true, "the current folder's own help"},
        {"nowhere", false, false, "PgUp / PgDn     : one page back / one page on"},
    };
    for (const Case& c : cases) {
        BoundExe viewer(TwoLines());
        if (c.besideProgram) test::PutFile(viewer.directory / "HELP.DOC", "the help beside quire.exe\r\n");
        test::ScratchDirectory elsewhere;
        if (c.inCurrentFolder) test::PutFile(elsewhere / "HELP.DOC", "the current folder's own help\r\n");
        e2e::Options options = viewer.Options();
        options.directory = elsewhere.path;
        e2e::Session quire(options);
        ASSERT_TRUE(quire.WaitFor(ShowsKeyHints, WineStartMs)) << quire.ScreenText();
        quire.Type('h');
        EXPECT_TRUE(quire.WaitForText(c.shown, 10000)) << c.name << "\n" << quire.ScreenText();
    }
}

// Wine turns SIGINT into the console's Ctrl-C event, which reaches the
// viewer's control handler as Ctrl-C, Ctrl-Break and a closed window do:
// the temporary goes, the earlier file stays, the exit status is 130.
TEST(WineEndToEnd, AControlEventDuringALongWriteLeavesNoTemporaryAndTheEarlierFile) {
    std::vector<std::string> lines;
    for (int n = 0; n < 16800; ++n) lines.push_back(test::PhraseLine(n));
    encode::ManuscriptContent content = test::TextManuscript(lines);
    content.outputPermission = 2;
    BoundExe viewer(test::BuildAreas(content));
    const std::string file = viewer.directory / "long.txt";
    test::PutFile(file, "the earlier file");
    const std::string namesBefore = Listing(viewer.directory.path);
    e2e::Session quire(viewer.Options());
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints, WineStartMs)) << quire.ScreenText();
    AnswerUnderWine(quire, "t", "<W>hole manuscript");
    AnswerUnderWine(quire, "w", "Filename to send to:");
    AnswerUnderWine(quire, "long.txt\r", "Overwrite?");
    const int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(inotify_add_watch(watch, viewer.directory.path.c_str(), IN_CREATE), 0);
    quire.Send("y");
    const std::string created = e2e::NextCreated(watch, 10000);
    kill(quire.Pid(), SIGINT);  // while the text is being written
    close(watch);
    EXPECT_TRUE(created.starts_with(".quire-")) << created;
    EXPECT_EQ(quire.WaitForExit(10000), 130);
    EXPECT_EQ(test::FileBytes(file), "the earlier file");
    EXPECT_EQ(Listing(viewer.directory.path), namesBefore) << "no temporary left";
}

// Prints the whole manuscript with the default answers, or pausing after
// each page and going on at each question.
void Print(e2e::Session& quire, bool pause) {
    AnswerUnderWine(quire, "p", "<H>ewlett Packard");
    AnswerUnderWine(quire, "\r", "<W>hole manuscript");
    AnswerUnderWine(quire, "w", "Printing page length:");
    AnswerUnderWine(quire, "\r", "Pause after each page");
    AnswerUnderWine(quire, pause ? "y" : "\r", "Use alternative line drawing");
    if (pause) AnswerUnderWine(quire, "\r", "Continue with next page");
    quire.Send(pause ? "y" : "\r");
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints, 10000)) << quire.ScreenText();
}

// Sixty lines that may be printed: two pages at 66 lines a page.
std::vector<uint8_t> TwoPages() {
    std::vector<std::string> lines;
    for (int n = 1; n <= 60; ++n) lines.push_back("line " + std::to_string(n));
    encode::ManuscriptContent content = test::TextManuscript(lines);
    content.outputPermission = 2;
    return test::BuildAreas(content);
}

// Printing through the spooler (OpenPrinterW, a RAW job) needs a printer that
// wine's prefix has not got: only a real Windows shows it. A PRINTER path
// takes the same bytes as the Linux viewer's printer path, appended, with a
// pause after each page too (where each page ends a job of its own).
TEST(WineEndToEnd, APrinterPathGetsTheLinuxViewersBytesAppended) {
    for (const bool pause : {false, true}) {
        const std::vector<uint8_t> areas = TwoPages();
        e2e::BoundViewer linuxViewer(areas);
        const std::string linuxPrinter = linuxViewer.directory / "printer.prn";
        test::PutFile(linuxPrinter, "before\f");
        e2e::Options options = linuxViewer.Options();
        options.environment.push_back({"PRINTER", linuxPrinter});
        {
            e2e::Session linux(options);
            ASSERT_TRUE(linux.WaitFor(ShowsKeyHints)) << linux.ScreenText();
            Print(linux, pause);
        }
        BoundExe viewer(areas);
        const std::string printer = viewer.directory / "printer.prn";
        test::PutFile(printer, "before\f");
        e2e::Options exeOptions = viewer.Options();
        exeOptions.environment.push_back({"PRINTER", WindowsPath(printer)});
        e2e::Session quire(exeOptions);
        ASSERT_TRUE(quire.WaitFor(ShowsKeyHints, WineStartMs)) << quire.ScreenText();
        Print(quire, pause);
        EXPECT_EQ(test::FileBytes(printer), test::FileBytes(linuxPrinter)) << "pause " << pause;
        EXPECT_NE(test::FileBytes(printer).find("line 60\r\n"), std::string::npos) << "pause " << pause;
    }
}

TEST(WineEndToEnd, AProgramLineRunsAConsoleProgramAndTheViewerComesBack) {
    const std::vector<uint8_t> areas = test::BuildAreas(
        test::TextManuscript({"Before", "[X:CHILD one \"two three\"]Press X to run it", "After it"}));
    BoundExe viewer(areas);
    fs::create_directory(viewer.directory / "bin");
    fs::copy_file(test::BuildDirectory() + "/wine-child/child.exe", viewer.directory / "bin/child.exe");
    e2e::Options options = viewer.Options();
    options.environment.push_back({"WINEPATH", WindowsPath(viewer.directory / "bin")});
    e2e::Session quire(options);
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints, WineStartMs)) << quire.ScreenText();
    const std::string before = quire.ScreenText();

    quire.Type('x');
    ASSERT_TRUE(quire.WaitFor(
        [](const e2e::Session& s) {
            return s.RowText(s.Rows() - 1).find("Press any key to return to text viewer") == 21;
        },
        10000))
        << quire.ScreenText();
    EXPECT_TRUE(quire.Contains("Executing CHILD")) << quire.ScreenText();
    EXPECT_TRUE(quire.Contains("child ran")) << quire.ScreenText();
    EXPECT_EQ(quire.Cell(22, 24).fore, e2e::Ansi(14));
    EXPECT_EQ(test::FileBytes(viewer.directory / "child.ran"), "one\ntwo three\n");

    quire.Type('k');
    ASSERT_TRUE(quire.WaitFor([&](const e2e::Session& s) { return s.ScreenText() == before; }, 10000))
        << quire.ScreenText();
    quire.Type('q');
    EXPECT_EQ(quire.WaitForExit(10000), 0);
}

TEST(WineEndToEnd, AProgramNotFoundOrNotAProgramIsToldAndTheCurrentFolderIsNotLookedIn) {
    struct Case {
        const char* line;
        const char* text;
    };
    const Case cases[] = {
        {"[X:NOSUCH]Run it", "NOSUCH not found.  Press any key."},
        {"[X:HERE]Run it", "HERE not found.  Press any key."},
        {"[X:BROKEN]Run it", "Cannot execute BROKEN"},
    };
    for (const Case& c : cases) {
        BoundExe viewer(test::BuildAreas(test::TextManuscript({c.line})));
        fs::create_directory(viewer.directory / "bin");
        fs::copy_file(test::BuildDirectory() + "/wine-child/child.exe", viewer.directory / "here.exe");
        test::PutFile(viewer.directory / "bin/broken.exe", "not a program\r\n");
        e2e::Options options = viewer.Options();
        options.environment.push_back({"WINEPATH", WindowsPath(viewer.directory / "bin")});
        e2e::Session quire(options);
        ASSERT_TRUE(quire.WaitFor(ShowsKeyHints, WineStartMs)) << quire.ScreenText();
        quire.Type('x');
        EXPECT_TRUE(quire.WaitForText(c.text, 10000)) << c.line << "\n" << quire.ScreenText();
        quire.Type('k');
        EXPECT_TRUE(quire.WaitFor(ShowsKeyHints, 10000)) << c.line << "\n" << quire.ScreenText();
        EXPECT_FALSE(fs::exists(viewer.directory / "child.ran")) << c.line;
    }
}

// Wine's console on a terminal does not draw the reader's screen buffer again
// when it becomes active, nor does it pass a change of the terminal's size
// on: that the reader's screen comes back, and a resize, only a real Windows
// shows. What wine shows is the console's modes given back: after the
// viewer, cmd reads a line with its echo and line editing.
TEST(WineEndToEnd, QAndEscYEndTheViewerWithTheConsolesModesAsFound) {
    struct Case {
        const char* name;
        Step keys;
    };
    const Case cases[] = {
        {"Q", [](e2e::Session& s) { s.Type('q'); }},
        {"Esc Y",
         [](e2e::Session& s) {
             s.Press(VTERM_KEY_ESCAPE);
             ASSERT_TRUE(s.WaitForText("  Quit? (Y/N) Y  ", 10000)) << s.ScreenText();
             s.Type('y');
         }},
    };
    for (const Case& c : cases) {
        BoundExe viewer(TwoLines());
        e2e::Options options = viewer.Options();
        options.program = "cmd";
        options.arguments = {"/v:on", "/c",
                             "bound.exe & echo ended !errorlevel! & set /p line=Line? & echo got !line!"};
        e2e::Session s(options);
        ASSERT_TRUE(s.WaitFor(ShowsKeyHints, WineStartMs)) << s.ScreenText();
        c.keys(s);
        ASSERT_TRUE(s.WaitForText("Line?", 10000)) << c.name << "\n" << s.ScreenText();
        EXPECT_TRUE(s.Contains("ended 0")) << c.name << "\n" << s.ScreenText();
        s.Send("two words\r");
        EXPECT_TRUE(s.WaitForText("got two words", 10000)) << c.name << ": read as one line\n"
                                                           << s.ScreenText();
        EXPECT_TRUE(s.Contains("Line? two words")) << c.name << ": echoed\n" << s.ScreenText();
        EXPECT_EQ(s.WaitForExit(10000), 0) << c.name;
    }
}

// quire.exe is linked statically: the DLLs it imports are the system's own.
TEST(WineEndToEnd, QuireExeNeedsNoDllButTheSystems) {
    const std::string command = "x86_64-w64-mingw32-objdump -p '" + test::BuildDirectory() + "/quire.exe'";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    ASSERT_EQ(pclose(pipe), 0);
    const std::vector<std::string> system = {"KERNEL32.dll", "msvcrt.dll", "WINSPOOL.DRV", "USER32.dll",
                                             "ADVAPI32.dll"};
    std::istringstream lines(output);
    int imported = 0;
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find("DLL Name: ");
        if (at == std::string::npos) continue;
        const std::string name = line.substr(at + 10);
        ++imported;
        EXPECT_NE(std::find(system.begin(), system.end(), name), system.end()) << name;
    }
    EXPECT_GT(imported, 0) << output;
}

// The processor time a process has used, in clock ticks (user and system).
long ProcessTicks(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long user = 0, system = 0;
    for (int n = 3; fields >> field; ++n) {
        if (n == 14) user = std::stol(field);
        if (n == 15) {
            system = std::stol(field);
            break;
        }
    }
    return user + system;
}

// A viewer waiting for a key under wine uses no processor time: quire.exe's
// own process over 3 s (wine's console process, which reads the terminal for
// it, is no part of the viewer).
TEST(WineEndToEnd, AWaitingViewerUsesNoProcessorTime) {
    ExeSession s;
    const long before = ProcessTicks(s.quire.Pid());
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const long used = ProcessTicks(s.quire.Pid()) - before;
    std::cout << "quire.exe under wine, 3 s waiting: " << used << " ticks\n";
    EXPECT_LE(used, 2) << "ticks of " << sysconf(_SC_CLK_TCK) << " a second";
}

}  // namespace
}  // namespace quire
