// The real viewer keeps to its terminal and gives it back: no frame or scroll
// region for a size the terminal no longer has, the terminal restored after
// every signal that would end the viewer, terminal descriptions crafted to
// crash it or too long to restore in a fixed buffer, and the descriptions it
// carries for terminals whose own cannot be found.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "manuscript/encode.h"
#include "tests/e2e/harness.h"
#include "tests/support/support.h"

namespace quire {
namespace {

using e2e::ShowsKeyHints;

// 3,000 numbered lines, enough for a burst of page keys to keep the viewer busy.
std::vector<uint8_t> LongText() {
    std::vector<std::string> lines;
    for (int n = 1; n <= 3000; ++n) lines.push_back("Line " + std::to_string(n));
    encode::ManuscriptContent content = test::TextManuscript(lines);
    content.title = "Long text";
    return test::BuildAreas(content);
}

// The rows xterm-256color's cup (ESC [ row ; column H) and csr (ESC [ top ;
// bottom r) address in the bytes: the row, and the region's bottom.
std::vector<int> RowsAddressed(const std::string& bytes) {
    static const std::regex Addressing("\x1b\\[([0-9]+);([0-9]+)([Hr])");
    std::vector<int> rows;
    for (std::sregex_iterator it(bytes.begin(), bytes.end(), Addressing), end; it != end; ++it)
        rows.push_back(std::stoi((*it)[(*it)[3] == "H" ? 1 : 2]));
    return rows;
}

// The scroll regions (ESC [ top ; bottom r) set in the bytes, as written.
std::vector<std::string> RegionsSet(const std::string& bytes) {
    static const std::regex Region("\x1b\\[[0-9]+;[0-9]+r");
    std::vector<std::string> regions;
    for (std::sregex_iterator it(bytes.begin(), bytes.end(), Region), end; it != end; ++it)
        regions.push_back(it->str());
    return regions;
}

// The bytes the session has read since the offset.
std::string Since(const e2e::Session& quire, size_t offset) { return quire.Output().substr(offset); }

// The names in the directory, but for . and ..
std::vector<std::string> Entries(const std::string& directory) {
    std::vector<std::string> names;
    if (DIR* listing = opendir(directory.c_str())) {
        while (const dirent* entry = readdir(listing))
            if (std::string_view(entry->d_name) != "." && std::string_view(entry->d_name) != "..")
                names.push_back(entry->d_name);
        closedir(listing);
    }
    return names;
}

// The key hints on the bottom row of a terminal of rows.
bool HintsOnRow(const e2e::Session& s, int row) { return s.RowText(row).starts_with(" L:"); }

TEST(TerminalSizeEndToEnd, NoFrameForTheOldSizeGoesOutAfterAShrink) {
    // A burst of page keys keeps the viewer busy while the terminal shrinks:
    // the frame it built for the 50 rows once came after the resize (a region
    // of 2;49, row 49 and a scroll), and a region larger than the screen stayed.
    e2e::BoundViewer viewer(LongText());
    e2e::Options options = viewer.Options();
    options.rows = 50;
    e2e::Session quire(options);
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();
    std::string burst;
    for (int n = 0; n < 150; ++n) burst += "\x1b[6~\x1b[6~\x1b[5~";
    for (int round = 0; round < 3; ++round) {
        quire.Send(burst);
        const size_t offset = quire.Output().size();
        quire.Resize(24, 80);
        ASSERT_TRUE(quire.WaitFor([](const e2e::Session& s) { return HintsOnRow(s, 24); }))
            << quire.ScreenText();
        const std::vector<int> rows = RowsAddressed(Since(quire, offset));
        EXPECT_LE(*std::max_element(rows.begin(), rows.end()), 24)
            << "round " << round << ": a row past the screen after the resize";
        quire.Resize(50, 80);
        ASSERT_TRUE(quire.WaitFor([](const e2e::Session& s) { return HintsOnRow(s, 50); }))
            << quire.ScreenText();
    }
    quire.Type('q');
    EXPECT_EQ(quire.WaitForExit(), 0);
}

TEST(TerminalSizeEndToEnd, TheScrollRegionFollowsTheSizeInForceUpToTheRestore) {
    // The restore after SIGTERM once set the region of the old size (1;50 on a
    // screen of 10 rows, 1;24 on one of 50); below 24 rows no region was sent.
    struct Case {
        int fromRows, fromColumns, toRows, toColumns;
    };
    for (const Case& c : {Case{50, 100, 10, 80}, Case{24, 80, 50, 80}}) {
        const std::string what = std::to_string(c.fromRows) + " -> " + std::to_string(c.toRows) + " rows";
        e2e::BoundViewer viewer(LongText());
        e2e::Options options = viewer.Options();
        options.rows = c.fromRows;
        options.columns = c.fromColumns;
        e2e::Session quire(options);
        ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << what << "\n" << quire.ScreenText();
        for (int n = 0; n < 3; ++n) quire.Press(VTERM_KEY_DOWN);  // a scroll leaves a region set
        ASSERT_TRUE(quire.WaitForText("Line 4 ")) << what << "\n" << quire.ScreenText();
        const size_t offset = quire.Output().size();
        quire.Resize(c.toRows, c.toColumns);
        ASSERT_TRUE(quire.WaitFor([&](const e2e::Session& s) {
            return c.toRows < 24 ? s.Contains("The terminal must be at least 80x24")
                                 : HintsOnRow(s, c.toRows);
        })) << what
            << "\n"
            << quire.ScreenText();
        const std::string whole = "\x1b[1;" + std::to_string(c.toRows) + "r";
        if (c.toRows < 24) {
            EXPECT_EQ(RegionsSet(Since(quire, offset)), std::vector<std::string>{whole})
                << what << ": the small screen's whole region, once";
        }
        const size_t restore = quire.Output().size();
        kill(quire.Pid(), SIGTERM);
        EXPECT_EQ(quire.WaitForExit(), 128 + SIGTERM) << what;
        for (const std::string& region : RegionsSet(Since(quire, restore)))
            EXPECT_EQ(region, whole) << what << ": the restore's region";
        const std::vector<int> rows = RowsAddressed(Since(quire, offset));
        EXPECT_LE(*std::max_element(rows.begin(), rows.end()), c.toRows) << what;
        EXPECT_FALSE(quire.AltScreen()) << what;
        EXPECT_TRUE(quire.CursorVisible()) << what;
    }
}

TEST(TerminalSignalsEndToEnd, EverySignalThatWouldEndTheViewerGivesTheTerminalBackFirst) {
    // Without handlers of their own these ended the viewer with the terminal
    // raw, the alternate screen on and the cursor hidden. Those that would end
    // it plainly end it with 128 + the signal; those that would dump a core,
    // by the signal itself; the harness reports both as 128 + the signal. A
    // write past a broken pipe or the file size limit is a failed write: the
    // viewer lives on.
    struct Case {
        int signal;
        bool ends;
    };
    const Case cases[] = {
        {SIGTERM, true},   {SIGHUP, true},    {SIGINT, true},   {SIGUSR1, true},  {SIGUSR2, true},
        {SIGALRM, true},   {SIGVTALRM, true}, {SIGPROF, true},  {SIGIO, true},    {SIGPWR, true},
        {SIGSTKFLT, true}, {SIGRTMIN, true},  {SIGRTMAX, true}, {SIGQUIT, true},  {SIGTRAP, true},
        {SIGSYS, true},    {SIGXCPU, true},   {SIGSEGV, true},  {SIGPIPE, false}, {SIGXFSZ, false},
    };
    e2e::BoundViewer viewer(LongText());
    for (const Case& c : cases) {
        e2e::Session quire(viewer.Options());
        ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();
        kill(quire.Pid(), c.signal);
        if (!c.ends) {
            quire.Press(VTERM_KEY_DOWN);
            EXPECT_TRUE(quire.WaitForText("Line 24 ")) << "signal " << c.signal << ": the viewer goes on";
            quire.Type('q');
        }
        EXPECT_EQ(quire.WaitForExit(), c.ends ? 128 + c.signal : 0) << "signal " << c.signal;
        EXPECT_EQ(quire.TerminalModes(), quire.ModesAtStart()) << "signal " << c.signal;
        EXPECT_FALSE(quire.AltScreen()) << "signal " << c.signal;
        EXPECT_TRUE(quire.CursorVisible()) << "signal " << c.signal;
    }
}

TEST(TerminalSignalsEndToEnd, AFilePastTheSizeLimitIsAFailedWriteThatKeepsTheEarlierFile) {
    // Under ulimit -f the write past the limit raised SIGXFSZ, which ended the
    // viewer and left its temporary behind.
    std::vector<std::string> lines;
    for (int n = 1; n <= 3000; ++n) lines.push_back("Line " + std::to_string(n));
    encode::ManuscriptContent content = test::TextManuscript(lines);
    content.outputPermission = 2;
    e2e::BoundViewer viewer(test::BuildAreas(content));
    test::PutFile(viewer.directory / "big.txt", "the earlier file");
    e2e::Options options = viewer.Options();
    options.program = "/bin/sh";
    options.arguments = {"-c", "ulimit -f 8 && exec '" + viewer.program + "'"};
    e2e::Session quire(options);
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();
    for (const auto& [keys, next] :
         {std::pair{"t", "<W>hole manuscript"}, std::pair{"w", "Filename to send to:"},
          std::pair{"big.txt\r", "Overwrite?"}, std::pair{"y", "File write error."}}) {
        quire.Send(keys);
        ASSERT_TRUE(quire.WaitForText(next)) << "after " << keys << "\n" << quire.ScreenText();
    }
    quire.Send("x");
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();
    EXPECT_EQ(test::FileBytes(viewer.directory / "big.txt"), "the earlier file");
    for (const std::string& name : Entries(viewer.directory.path))
        EXPECT_FALSE(name.starts_with(".quire-")) << name << " left behind";
    quire.Type('q');
    EXPECT_EQ(quire.WaitForExit(), 0);
}

// A private terminfo directory with descriptions compiled by tic from the
// source given, each on top of xterm-256color.
struct CraftedDescriptions {
    explicit CraftedDescriptions(const std::string& source) {
        const std::string file = directory / "crafted.src";
        std::ofstream(file) << source;
        const std::string command = "tic -x -o '" + directory.path + "' '" + file + "' 2>/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0) << "tic could not compile\n" << source;
    }

    // Options that run the viewer under the type from this directory alone.
    e2e::Options Under(const e2e::BoundViewer& viewer, const std::string& type) const {
        e2e::Options options = viewer.Options();
        options.term = type;
        options.environment = {{"TERMINFO", directory.path}};
        return options;
    }

    test::ScratchDirectory directory;
};

TEST(TerminalDescriptionsEndToEnd, ParametersThatAreNotNumbersCountAsMissing) {
    // %s reads its parameter as a string: the expansion took the row number
    // for an address and crashed. Such a capability counts as missing.
    const CraftedDescriptions crafted(
        "quire-cup|cup taking strings, cup=%p1%s%p2%s, use=xterm-256color,\n"
        "quire-csr|csr taking strings, csr=\\E[%p1%s;%p2%sr, use=xterm-256color,\n"
        "quire-colours|colours taking strings, setaf=\\E[3%p1%sm, setab=\\E[4%p1%l%dm, "
        "use=xterm-256color,\n");
    e2e::BoundViewer viewer(LongText());
    {
        e2e::Session quire(crafted.Under(viewer, "quire-cup"));
        EXPECT_EQ(quire.WaitForExit(), 1) << quire.ScreenText();
        EXPECT_NE(
            quire.Output().find("cannot use the terminal type \"quire-cup\": it cannot place the cursor"),
            std::string::npos)
            << quire.Output();
    }
    for (const char* type : {"quire-csr", "quire-colours"}) {
        e2e::Session quire(crafted.Under(viewer, type));
        ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << type << "\n" << quire.ScreenText();
        for (int n = 0; n < 3; ++n) quire.Press(VTERM_KEY_DOWN);
        quire.Press(VTERM_KEY_PAGEDOWN);
        EXPECT_TRUE(quire.WaitForText("Line 27 ")) << type << "\n" << quire.ScreenText();
        quire.Type('q');
        EXPECT_EQ(quire.WaitForExit(), 0) << type;
    }
}

TEST(TerminalDescriptionsEndToEnd, ALongAttributesOffStillLeavesTheAlternateScreenAfterASignal) {
    // The restore a signal sends was cut at 512 bytes: with a 600-byte sgr0,
    // rmcup and cnorm after it were lost.
    std::string sgr0;
    while (sgr0.size() < 600) sgr0 += "\\E[0m";
    const CraftedDescriptions crafted("quire-long|long sgr0, sgr0=" + sgr0 + ", use=xterm-256color,\n");
    e2e::BoundViewer viewer(LongText());
    e2e::Session quire(crafted.Under(viewer, "quire-long"));
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();
    ASSERT_TRUE(quire.AltScreen());
    kill(quire.Pid(), SIGTERM);
    EXPECT_EQ(quire.WaitForExit(), 128 + SIGTERM);
    EXPECT_FALSE(quire.AltScreen());
    EXPECT_TRUE(quire.CursorVisible());
    EXPECT_EQ(quire.TerminalModes(), quire.ModesAtStart());
}

// True when the viewer starts under the options, shows a line down and ends with q.
void ExpectReads(const e2e::Options& options, const std::string& what) {
    e2e::Session quire(options);
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << what << "\n" << quire.Output().substr(0, 400);
    quire.Press(VTERM_KEY_DOWN);
    EXPECT_TRUE(quire.WaitForText("Line 24 ")) << what << "\n" << quire.ScreenText();
    quire.Type('q');
    EXPECT_EQ(quire.WaitForExit(), 0) << what;
    EXPECT_EQ(quire.TerminalModes(), quire.ModesAtStart()) << what;
    EXPECT_FALSE(quire.AltScreen()) << what;
}

TEST(TerminalDescriptionsEndToEnd, ATypeOfACommonFamilyThatNoTerminfoHoldsGetsTheOneCarried) {
    // A new emulator's own name, or a member of a family the system lacks,
    // ended the viewer with "cannot use the terminal type". The carried
    // description is read through a temporary directory that does not stay.
    e2e::BoundViewer viewer(LongText());
    test::ScratchDirectory temporary;
    for (const char* type : {"xterm-quire-new", "tmux-quire-new", "screen.quire-new", "rxvt-quire-new",
                             "linux-quire-new", "vt220-quire-new", "foot-quire-new", "wezterm-quire-new"}) {
        e2e::Options options = viewer.Options();
        options.term = type;
        options.environment = {{"TMPDIR", temporary.path}};
        ExpectReads(options, type);
        EXPECT_EQ(Entries(temporary.path), std::vector<std::string>{}) << type << ": nothing left behind";
    }
}

TEST(TerminalDescriptionsEndToEnd, TmuxStartsWhereTheSystemHasNoDescriptionsAtAll) {
    // The system's terminfo places hidden in a mount namespace of the
    // viewer's own, TERMINFO an empty directory: only the carried one is left.
    if (std::system("/usr/bin/unshare -m /bin/true 2>/dev/null") != 0)
        GTEST_SKIP() << "no mount namespace can be made here";
    test::ScratchDirectory empty;
    std::string hide;
    for (const char* place : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo", "/usr/lib/terminfo"})
        hide += "{ [ ! -d " + std::string(place) + " ] || /bin/mount --bind '" + empty.path + "' " + place +
                "; } && ";
    e2e::BoundViewer viewer(LongText());
    e2e::Options options = viewer.Options();
    options.term = "tmux-256color";
    options.environment = {{"TERMINFO", empty.path}};
    options.arguments = {"-m", "/bin/sh", "-c",
                         hide +
                             "[ ! -e /usr/share/terminfo/t/tmux-256color ] && [ ! -e "
                             "/lib/terminfo/t/tmux-256color ] && exec '" +
                             viewer.program + "'"};
    options.program = "/usr/bin/unshare";
    ExpectReads(options, "tmux-256color, no description on the system");
}

TEST(TerminalDescriptionsEndToEnd, NoTypeOrOneOfNoKnownFamilyIsRefusedWithOneLine) {
    struct Case {
        const char* type;
        const char* line;
    };
    const Case cases[] = {
        {"", "quire: TERM is not set: the terminal type is not known"},
        {"quire-of-no-family", "quire: cannot use the terminal type \"quire-of-no-family\""},
    };
    e2e::BoundViewer viewer(LongText());
    for (const Case& c : cases) {
        e2e::Options options = viewer.Options();
        options.term = c.type;
        e2e::Session quire(options);
        EXPECT_EQ(quire.WaitForExit(), 1) << c.type;
        EXPECT_EQ(quire.Output(), std::string(c.line) + "\r\n") << c.type;
        EXPECT_EQ(quire.TerminalModes(), quire.ModesAtStart()) << c.type;
    }
}

}  // namespace
}  // namespace quire
