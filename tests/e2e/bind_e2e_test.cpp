// quire-bind's programs in a pseudo-terminal: the GPL-3 bound by the real
// binder into a copy of build/quire opens with its numbered sections and shows
// its own first lines, the default manuscript opens with its menu,
// --view reads a text at once from a viewer that no directory ever names, a man
// page piped from man shows its sections, bold and underline, and a plain
// text shows its markup-like lines as written, with nothing for X to run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace quire {
namespace {

constexpr const char* Gpl3 = "/usr/share/common-licenses/GPL-3";

using e2e::Padded;

// The GPL-3 bound into a copy of build/quire, in its own directory.
struct BoundGpl3 {
    test::ScratchDirectory directory;
    std::string program = directory / "gpl";
    std::vector<std::string> lines;

    BoundGpl3() {
        const e2e::PipedRun bind = e2e::RunWithoutTerminal(
            test::BuildDirectory() + "/quire-bind", {Gpl3, "--sections-from", "^  ([0-9]+\\..{0,37})( |$)",
                                                     "--viewer", e2e::QuirePath(), "-o", program});
        EXPECT_EQ(bind.exitCode, 0) << bind.err;
        std::ifstream file(Gpl3);
        for (std::string line; std::getline(file, line);) lines.push_back(line);
    }

    e2e::Options Options() const { return e2e::RunIn(program, directory.path); }
};

TEST(BindEndToEnd, TheBoundGpl3OpensWithItsSectionsAndShowsItsFirstLines) {
    if (access(Gpl3, R_OK) != 0) GTEST_SKIP() << Gpl3 << " is not installed";
    BoundGpl3 gpl;
    e2e::Session quire(gpl.Options());
    ASSERT_TRUE(quire.WaitForText("Select with arrow keys")) << quire.ScreenText();
    EXPECT_TRUE(quire.Contains("0. Definitions.")) << quire.ScreenText();
    EXPECT_TRUE(quire.Contains("17. Interpretation of Sections 15 and")) << quire.ScreenText();

    quire.Type('c');  // cancel the menu: the text from its first line
    ASSERT_TRUE(quire.WaitFor([](const e2e::Session& s) {
        return s.RowText(25).starts_with(" L:   23   3%");
    })) << quire.ScreenText();
    for (int row = 2; row <= 24; ++row)
        EXPECT_EQ(quire.RowText(row), Padded(gpl.lines[row - 2])) << "row " << row;
    EXPECT_TRUE(quire.RowText(1).find("0. Definitions.") != std::string::npos)
        << "the lead-in names section 1";

    quire.Type('m');
    ASSERT_TRUE(quire.WaitForText("Select with arrow keys")) << quire.ScreenText();
    for (int k = 0; k < 3; ++k) quire.Press(VTERM_KEY_DOWN);
    quire.Press(VTERM_KEY_ENTER);  // section 4, "3. Protecting Users' Legal Rights ..."
    ASSERT_TRUE(quire.WaitFor([](const e2e::Session& s) { return s.RowText(25).starts_with(" L:"); }))
        << quire.ScreenText();
    EXPECT_EQ(quire.RowText(2), Padded("  3. Protecting Users' Legal Rights From Anti-Circumvention Law."));
    EXPECT_NE(quire.RowText(1).find("3. Protecting Users' Legal Rights From"), std::string::npos)
        << quire.RowText(1);

    quire.Type('q');
    EXPECT_EQ(quire.WaitForExit(), 0);
}

TEST(BindEndToEnd, TheDefaultManuscriptOpensWithItsMenuAndReadsFromWelcome) {
    e2e::Options options;
    e2e::Session quire(options);
    ASSERT_TRUE(quire.WaitForText("Select with arrow keys")) << quire.ScreenText();
    for (const char* text : {"How to read a manuscript", "Welcome", "Moving around", "Your own manuscript"})
        EXPECT_TRUE(quire.Contains(text)) << text << "\n" << quire.ScreenText();
    quire.Press(VTERM_KEY_ENTER);
    ASSERT_TRUE(quire.WaitForText("Welcome to quire")) << quire.ScreenText();
    EXPECT_TRUE(quire.RowText(1).starts_with("quire: how to read")) << quire.RowText(1);
    EXPECT_TRUE(quire.Contains("\u250C\u2500\u2500")) << "the screen picture\n" << quire.ScreenText();
    quire.Type('q');
    EXPECT_EQ(quire.WaitForExit(), 0);
}

// What a process runs and the arguments it was given.
struct ProcessImage {
    std::string program;
    std::vector<std::string> arguments;
};

// The image of the one child of a process.
ProcessImage ChildImage(pid_t parent) {
    const std::string task = "/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent);
    pid_t child = 0;
    std::ifstream(task + "/children") >> child;
    const std::string proc = "/proc/" + std::to_string(child);
    std::error_code error;
    ProcessImage image{std::filesystem::read_symlink(proc + "/exe", error).string(), {}};
    std::ifstream cmdline(proc + "/cmdline");
    for (std::string argument; std::getline(cmdline, argument, '\0');) image.arguments.push_back(argument);
    return image;
}

// The names created in the watched directory since the watch began.
std::vector<std::string> CreatedNames(int watch) {
    std::vector<std::string> names;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t got; (got = read(watch, buffer, sizeof buffer)) > 0;) {
        for (const char* at = buffer; at < buffer + got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            names.emplace_back(event->name);
            at += sizeof *event + event->len;
        }
    }
    return names;
}

TEST(BindEndToEnd, ViewReadsATextAtOnceFromAViewerNoDirectoryNames) {
    test::ScratchDirectory dir;
    std::filesystem::create_directory(dir / "tmp");
    std::ofstream(dir / "notes.txt") << "First\tline of the notes\nand the second\n";
    // A viewer with a name could be replaced before it starts: none may come
    // to be in TMPDIR or anywhere, while the viewer runs or after.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(inotify_add_watch(watch, (dir / "tmp").c_str(), IN_CREATE | IN_MOVED_TO), 0);
    for (const bool quit : {true, false}) {
        e2e::Options options;
        options.program = test::BuildDirectory() + "/quire-bind";
        options.arguments = {"--view", dir / "notes.txt", "1"};
        options.environment = {{"TMPDIR", dir / "tmp"}};
        e2e::Session view(options);
        ASSERT_TRUE(view.WaitForText("First   line of the notes")) << view.ScreenText();
        EXPECT_TRUE(view.Contains("and the second")) << view.ScreenText();
        const ProcessImage viewer = ChildImage(view.Pid());
        EXPECT_TRUE(viewer.program.starts_with("/memfd:notes.txt")) << viewer.program;
        EXPECT_EQ(viewer.arguments, (std::vector<std::string>{"notes.txt", "1"})) << "named after its source";
        if (quit) {
            view.Type('q');
            EXPECT_EQ(view.WaitForExit(), 0) << "the viewer's exit status";
        } else {
            kill(view.Pid(), SIGTERM);  // to quire-bind, which hands it on to the viewer
            EXPECT_EQ(view.WaitForExit(), 128 + SIGTERM);
        }
        EXPECT_FALSE(view.AltScreen()) << "the viewer gave the terminal back";
    }

    // A source piped in: the viewer still reads its keys from the terminal.
    e2e::Options piped;
    piped.program = "/bin/sh";
    piped.arguments = {"-c", "printf 'piped\\tin\\n' | exec \"$0\" --view -",
                       test::BuildDirectory() + "/quire-bind"};
    piped.environment = {{"TMPDIR", dir / "tmp"}};
    e2e::Session view(piped);
    ASSERT_TRUE(view.WaitForText("piped   in")) << view.ScreenText();
    view.Type('q');
    EXPECT_EQ(view.WaitForExit(), 0);
    EXPECT_EQ(CreatedNames(watch), std::vector<std::string>{});
    EXPECT_TRUE(std::filesystem::is_empty(dir / "tmp"));
    close(watch);
}

// The column of text in a row of the session's screen, or -1.
int ColumnOf(const e2e::Session& session, int row, std::string_view text) {
    const std::string shown = session.RowText(row);
    const size_t at = shown.find(text);
    return at == std::string::npos ? -1 : static_cast<int>(at) + 1;  // what comes before it is ASCII
}

TEST(BindEndToEnd, AManPagePipedFromManShowsItsSectionsBoldAndUnderline) {
    test::ScratchDirectory dir;
    e2e::Options options;
    options.program = "/bin/sh";
    options.arguments = {"-c", "MAN_KEEP_FORMATTING=1 MANWIDTH=80 man ls 2>/dev/null | exec \"$0\" --view -",
                         test::BuildDirectory() + "/quire-bind"};
    options.environment = {{"TMPDIR", dir.path}};
    e2e::Session view(options);
    ASSERT_TRUE(view.WaitForText("Select with arrow keys")) << view.ScreenText();
    for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "AUTHOR", "SEE ALSO"})
        EXPECT_TRUE(view.Contains(section)) << section << "\n" << view.ScreenText();
    view.Press(VTERM_KEY_DOWN);  // SYNOPSIS
    view.Press(VTERM_KEY_ENTER);
    ASSERT_TRUE(view.WaitFor([](const e2e::Session& s) { return s.RowText(2).starts_with("SYNOPSIS"); }))
        << view.ScreenText();
    const int option = ColumnOf(view, 3, "OPTION");
    ASSERT_GT(option, 0) << view.ScreenText();
    const e2e::ScreenCell normal = view.Cell(1, 3), bold = view.Cell(1, 2), underlined = view.Cell(option, 3);
    EXPECT_NE(std::pair(bold.fore, bold.back), std::pair(normal.fore, normal.back))
        << "the heading in highlight 1";
    EXPECT_NE(std::pair(underlined.fore, underlined.back), std::pair(normal.fore, normal.back))
        << "the underlined word in highlight 3";
    EXPECT_NE(std::pair(underlined.fore, underlined.back), std::pair(bold.fore, bold.back));
    EXPECT_TRUE(view.RowText(1).find("LS(1) User Commands LS(1)") != std::string::npos) << view.RowText(1);
    view.Type('q');
    EXPECT_EQ(view.WaitForExit(), 0);
}

TEST(BindEndToEnd, APlainTextShowsItsLinesAsWrittenAndXRunsNothing) {
    test::ScratchDirectory dir;
    std::ofstream(dir / "plain.txt") << "[X:touch ran]Press X\n-C-at a line start\nEdit ~/.bashrc and a{1}b\n"
                                        "\xC5\xBDlu\xC5\xA5ou\xC4\x8Dk\xC3\xBD k\xC5\xAF\xC5\x88, "
                                        "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0\n";
    e2e::Options options;
    options.program = test::BuildDirectory() + "/quire-bind";
    options.arguments = {"--view", dir / "plain.txt"};
    options.directory = dir.path;
    options.environment = {{"TMPDIR", dir.path}};
    e2e::Session view(options);
    ASSERT_TRUE(view.WaitForText("Zlutoucky kun, Moskva")) << view.ScreenText();
    EXPECT_EQ(view.RowText(2), Padded("[X:touch ran]Press X"));
    EXPECT_EQ(view.RowText(3), Padded("-C-at a line start"));
    EXPECT_EQ(view.RowText(4), Padded("Edit ~/.bashrc and a{1}b"));
    const std::string before = view.ScreenText();
    view.Type('x');
    view.Type('X');
    EXPECT_FALSE(view.WaitFor([&](const e2e::Session& s) { return s.ScreenText() != before; }, 500))
        << view.ScreenText();
    view.Type('q');
    EXPECT_EQ(view.WaitForExit(), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "ran")) << "X ran the line's program";
}

}  // namespace
}  // namespace quire
