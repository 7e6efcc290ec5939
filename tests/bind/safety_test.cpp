// quire-bind against slips and attacks: an output that is an input, a device,
// a FIFO or a directory is refused with nothing written; inputs of every bad
// kind are named, and huge ones are refused in bounded memory; the section
// matcher stays within a small stack on lines of any length; failed writes to
// standard output are faults; a signal removes the temporary file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "tests/bind/binder.h"

namespace quire::test {
namespace {

namespace fs = std::filesystem;

// The expected contents as well as the source: the tests write it to a file, and the first one
// compares the file with it after each refusal.
constexpr const char* Text = "one line\nand another\n";
// 200 MB of address space: far below what reading any of the attacks whole takes.
constexpr const char* Bounded = "ulimit -v 204800 && exec \"$@\"";

// The address space, in KiB, that ICU's data library takes: the binder maps
// it whole at its start (as this test program, linked the same way, does),
// though it reads only the few pages it needs.
size_t IcuDataKib() {
    // Each line of the map begins with a range in hexadecimal, "start-end". A range
    // 7f0000000000-7f0000001000 adds 1000h = 4096 bytes, so 4 KiB. If the library is not mapped,
    // no line matches and the result is 0, which leaves the caller's limit as it is.
    std::ifstream maps("/proc/self/maps");
    size_t bytes = 0;
    for (std::string line; std::getline(maps, line);) {
        // A library is mapped in several pieces with different permissions, one line for each, so
        // the sizes of all matching lines are added up.
        if (line.find("libicudata") == std::string::npos) continue;
        // The first dash parts the two addresses; later ones can belong to the permissions, as in
        // "r--p". The end address needs no cutting, since stoul stops at the space after it.
        const size_t dash = line.find('-');
        bytes +=
            std::stoul(line.substr(dash + 1), nullptr, 16) - std::stoul(line.substr(0, dash), nullptr, 16);
    }
    return bytes / 1024;
}

// The entries of a directory, sorted.
std::vector<std::string> Entries(const std::string& directory) {
    // A directory is iterated in no promised order, so the names are sorted to let two listings be
    // compared with ==. Only the names at the top level are taken, without their path.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// The kind and device number of a file, not followed if it is a link.
std::pair<mode_t, dev_t> Node(const std::string& path) {
    // Zeroed first, so that a path lstat cannot find, such as "-", gives {0, 0} both before and
    // after a run instead of stray values.
    struct stat status {};
    lstat(path.c_str(), &status);
    // The mask drops the permission bits and keeps the kind, so a device or FIFO replaced by a
    // regular file shows as a difference.
    return {status.st_mode & S_IFMT, status.st_rdev};
}

// One file is reached by its own path, by a detour through the parent directory, by a hard link
// and by a symbolic link, so comparing the spelling of paths is not enough to pass. The viewer and
// the binder are copied into the scratch directory, so a run that did overwrite its input would
// spoil only a copy.
TEST(BindSafety, AnOutputThatIsAnInputIsRefusedAndTheInputStaysAsItWas) {
    ScratchDirectory dir;
    WriteFile(dir / "notes.txt", Text);
    fs::create_hard_link(dir / "notes.txt", dir / "hard.txt");
    fs::create_symlink("notes.txt", dir / "link.txt");
    fs::copy_file(ViewerPath(), dir / "viewer");
    fs::copy_file(BinderPath(), dir / "quire-bind");
    // Makes a real areas file for the --areas and --dump cases. It is an ASSERT because those
    // cases mean nothing without that file.
    ASSERT_EQ(RunBinder({dir / "notes.txt", "--emit-areas", dir / "areas"}).exitCode, 0);
    // Taken once the setup is complete and compared after each case: a leftover temporary file, or
    // the output "new" of the last case, would lengthen the list.
    const std::vector<std::string> before = Entries(dir.path);
    // The program is part of the case because one of them must run the copy in the scratch
    // directory, to have it refuse its own file as output. In the last case neither output exists
    // yet, so there is no file on disk to compare, and "/./new" and "/new" must be recognised as
    // one path.
    const struct {
        std::string program;
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {BinderPath(), {dir / "notes.txt", "-o", dir / "notes.txt"}, "the same file as the source"},
        {BinderPath(),
         {dir / "notes.txt", "-o", dir.path + "/../" + fs::path(dir.path).filename().string() + "/notes.txt"},
         "the same file as the source"},
        {BinderPath(), {dir / "notes.txt", "-o", dir / "hard.txt"}, "the same file as the source"},
        {BinderPath(), {dir / "notes.txt", "-o", dir / "link.txt"}, "the same file as the source"},
        {BinderPath(), {dir / "notes.txt", "--emit-areas", dir / "hard.txt"}, "the same file as the source"},
        {BinderPath(), {dir / "link.txt", "--emit-areas", dir / "notes.txt"}, "the same file as the source"},
        {BinderPath(),
         {dir / "notes.txt", "-o", dir / "viewer", "--viewer", dir / "viewer"},
         "the same file as the viewer"},
        {dir / "quire-bind",
         {dir / "notes.txt", "-o", dir / "quire-bind", "--viewer", dir / "viewer"},
         "the same file as quire-bind itself"},
        {BinderPath(),
         {"--areas", dir / "areas", "-o", dir / "areas", "--viewer", dir / "viewer"},
         "the same file as the areas file"},
        {BinderPath(),
         {"--dump", dir / "areas", "-o", dir / "areas"},
         "the same file as the bound program or areas file"},
        {BinderPath(),
         {dir / "notes.txt", "-o", dir / "new", "--emit-areas", dir.path + "/./new", "--viewer",
          dir / "viewer"},
         "the two outputs " + dir.path + "/./new and " + dir / "new" + " are the same file"},
    };
    for (const auto& c : cases) {
        // Read again before each run, so that damage done in one case is reported there and not
        // once more in each case after it.
        const std::string viewer = ReadFile(dir / "viewer"), areas = ReadFile(dir / "areas");
        const BinderRun run = RunCommand(c.program, c.arguments);
        EXPECT_EQ(run.exitCode, 1) << c.arguments[2];
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("nothing written"), std::string::npos) << run.err;
        EXPECT_EQ(ReadFile(dir / "notes.txt"), Text) << c.arguments[2];
        EXPECT_EQ(ReadFile(dir / "viewer"), viewer);
        EXPECT_EQ(ReadFile(dir / "areas"), areas);
        EXPECT_EQ(fs::file_size(dir / "quire-bind"), fs::file_size(BinderPath()));
        EXPECT_EQ(Entries(dir.path), before) << "nothing new beside the files";
    }
}

// The first half tries outputs that exist but are not regular files, each in the three ways the
// binder can write a file: a bound program, an areas file and a dump. The second half shows that a
// symbolic link is judged by what it leads to, and that writing through it keeps the link.
TEST(BindSafety, OnlyRegularFilesAreWrittenAndALinkIsFollowedToItsFile) {
    ScratchDirectory dir;
    WriteFile(dir / "notes.txt", Text);
    // Opening a FIFO for writing waits until someone reads from it, and nobody does here. A binder
    // that opened the output before looking at its kind would hang instead of failing.
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_directory(dir / "directory");
    fs::create_symlink("/dev/full", dir / "to-device");
    // A device node of its own (that of /dev/full), where the system allows making one.
    const bool device = mknod((dir / "device").c_str(), S_IFCHR | 0600, makedev(1, 7)) == 0;
    // Where mknod is refused, as it usually is without root, the fourth case repeats the third, so
    // the table keeps its shape on each system.
    const struct {
        std::string output, message;
    } cases[] = {
        {dir / "fifo", "is a FIFO (named pipe); quire-bind writes only regular files"},
        {dir / "directory", "is a directory; quire-bind writes only regular files"},
        {dir / "to-device", "is a device; quire-bind writes only regular files"},
        {device ? dir / "device" : dir / "to-device", "is a device; quire-bind writes only regular files"},
        {"-", "-o -: the result is a file to run, not a stream"},
    };
    for (const auto& c : cases) {
        // Node does not follow links, so for "to-device" this is the link itself; the device
        // behind it is checked after the loop.
        const auto node = Node(c.output);
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{dir / "notes.txt", "-o", c.output, "--viewer", ViewerPath()},
              std::vector<std::string>{dir / "notes.txt", "--emit-areas", c.output},
              std::vector<std::string>{"--dump", BuildDirectory() + "/quire", "-o", c.output}}) {
            if (c.output == "-" && arguments[0] == "--dump") continue;  // there it is standard output
            const BinderRun run = RunBinder(arguments);
            EXPECT_EQ(run.exitCode, 1) << c.output << " " << arguments[0];
            EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
            EXPECT_TRUE(Node(c.output) == node) << c.output << " untouched";
        }
    }
    // The device that "to-device" leads to must still be a character device. A run with root's
    // rights that renamed a finished file over it would have left a regular file here.
    EXPECT_EQ(Node("/dev/full").first, S_IFCHR);
    EXPECT_TRUE(fs::is_empty(dir / "directory"));

    // The link's target is relative, "old", and so is resolved from the directory of the link. The
    // old file is a few bytes long, so the size check below can hold only if its contents were
    // replaced by the bound program, which is as large as the viewer.
    WriteFile(dir / "old", "an old program");
    fs::create_symlink("old", dir / "to-old");
    const BinderRun run = RunBinder({dir / "notes.txt", "-o", dir / "to-old", "--viewer", ViewerPath()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(fs::is_symlink(dir / "to-old")) << "the link stays";
    EXPECT_EQ(fs::file_size(dir / "old"), fs::file_size(ViewerPath())) << "the file it names is replaced";
    // A link to nothing is refused; the file it names is not created.
    fs::create_symlink("nothing-here", dir / "dangling");
    const BinderRun toNothing = RunBinder({dir / "notes.txt", "--emit-areas", dir / "dangling"});
    EXPECT_EQ(toNothing.exitCode, 1);
    EXPECT_NE(toNothing.err.find("is a symbolic link to nothing that exists"), std::string::npos)
        << toNothing.err;
}

// Each run has 200 MB of address space and an endless standard input. Reading /dev/zero to its
// end, or the sparse file whole, could not succeed within that, so the expected message shows that
// the binder stopped early.
TEST(BindSafety, EveryBadInputIsNamedBeforeItIsReadAndNoneIsReadWhole) {
    ScratchDirectory dir;
    WriteFile(dir / "notes.txt", Text);
    // With no writer, opening this FIFO for reading would wait without end, so its kind has to be
    // found without opening it in that way.
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_directory(dir / "directory");
    { std::ofstream sparse(dir / "sparse"); }
    fs::resize_file(dir / "sparse", 1ull << 30);  // 1 GB that takes no room on the disk
    WriteFile(dir / "short", std::string(1000, 'x'));
    const std::string viewer = ViewerPath(), out = dir / "out";
    // A device reports a size of 0, so a check of the size alone would let /dev/zero through; its
    // kind must be looked at too. The sparse file is 1 << 30 = 1,073,741,824 bytes, above each
    // limit. Standard input has no size to ask for, so the last case can be refused only after
    // more than 33,554,432 bytes have been read.
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{dir / "directory", "--emit-areas", out}, "directory is a directory, not a source"},
        {{dir / "fifo", "--emit-areas", out}, "fifo is a FIFO (named pipe), not a source"},
        {{"/dev/zero", "--emit-areas", out}, "/dev/zero is a device, not a source"},
        {{dir / "sparse", "--emit-areas", out},
         "sparse is 1,073,741,824 bytes; a source is at most 33,554,432"},
        {{dir / "missing", "--emit-areas", out},
         "cannot open " + dir / "missing" + ": No such file or directory"},
        {{"--dump", "/dev/zero"}, "/dev/zero is a device, not a bound program or areas file"},
        {{"--dump", dir / "sparse"},
         "is 1,073,741,824 bytes; a bound program or areas file is at most 67,108,864"},
        {{"--dump", dir / "directory"}, "is a directory, not a bound program or areas file"},
        {{"--areas", "/dev/zero", "-o", out, "--viewer", viewer}, "/dev/zero is a device, not an areas file"},
        {{"--areas", dir / "sparse", "-o", out, "--viewer", viewer}, "an areas file is exactly 165,984"},
        {{"--areas", dir / "short", "-o", out, "--viewer", viewer},
         "is 1,000 bytes; an areas file is exactly 165,984"},
        {{dir / "notes.txt", "-o", out, "--viewer", "/dev/zero"}, "/dev/zero is a device, not a viewer"},
        {{dir / "notes.txt", "-o", out, "--viewer", dir / "sparse"}, "a viewer is at most 67,108,864"},
        {{dir / "notes.txt", "-o", out, "--viewer", dir / "fifo"},
         "fifo is a FIFO (named pipe), not a viewer"},
        {{"-", "--emit-areas", out}, "(standard input) is more than 33,554,432 bytes; a source is at most"},
    };
    for (const auto& c : cases) {
        // The redirection gives the binder /dev/zero as its standard input in all cases, though it
        // matters only for the one whose source is "-".
        const BinderRun run = RunBinderInShell(std::string(Bounded) + " < /dev/zero", c.arguments);
        EXPECT_EQ(run.exitCode, 1) << c.message << "\n" << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // No case may create the output, so the same path serves for all of them and needs no
        // clean-up in between.
        EXPECT_FALSE(fs::exists(out)) << c.message;
    }
    EXPECT_EQ(Node("/dev/zero").first, S_IFCHR);
    if (geteuid() != 0) {  // root reads any file
        fs::permissions(dir / "notes.txt", fs::perms::none);
        const BinderRun run = RunBinder({dir / "notes.txt", "--emit-areas", out});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find("Permission denied"), std::string::npos) << run.err;
    }
}

// Each source is small enough to be accepted as a file but holds far too many lines, cells or
// directives. The binder must count the excess and report it without keeping an object for each
// piece.
TEST(BindSafety, ASourceWithinItsSizeIsReadInMemoryOfAFewTimesItsSize) {
    // 8 MiB sources under 50 MB of address space (besides ICU's data, mapped
    // but not read): kept line by line, Tab by
    // Tab, cell by cell or quoted whole, each would take many times that.
    constexpr size_t Size = 8 << 20;
    const auto repeated = [](const std::string& piece) {
        // Whole pieces are added until the size is reached, so the text can run over by less than
        // one piece. "@info\n" has 6 bytes, and 8,388,608 / 6 is 1,398,101.3, hence the 1,398,102
        // Info lines expected below.
        std::string text;
        while (text.size() < Size) text += piece;
        return text;
    };
    // The numbers follow from Size = 8,388,608. Empty lines: 8,388,608 - 16,800 = 8,371,808 too
    // many. Tabs: 8 columns each, so 67,108,864 characters. Sections: 13 bytes each, so 645,278.
    // The directive's name is cut after 40 characters, "@a" and 38 control characters, each of
    // which is shown as the four characters "{#1}".
    const struct {
        std::string what, source, message;
        std::string kind = "quire";
    } cases[] = {
        {"empty lines", std::string(Size, '\n'), "it has 8,388,608 lines, 8,371,808 over the 16,800 allowed"},
        {"empty lines of plain text", std::string(Size, '\n'), "it has 8,388,608 lines", "plain"},
        {"Tildes of plain text", repeated("~\n"), "it has 4,194,304 lines", "plain"},
        {"one line of Tabs", std::string(Size, '\t') + "\n",
         "the line is 67,108,864 characters long after decoding"},
        {"Info lines", repeated("@info\n"), "too many Info lines: 1,398,102"},
        {"menu headings", repeated("@menu-heading\n"), "too many menu headings: 599,187"},
        {"sections", repeated("@section a\nx\n"), "too many section titles: 645,278"},
        {"a wide picture row", "@picture\n" + std::string(Size, 'a') + "\n@end\n",
         "the picture row is 8,388,608 characters wide"},
        {"a directive's name", "@a" + std::string(Size, '\x01') + "\nx\n",
         "unknown directive \"@a" + repeated("{#1}").substr(0, 38 * 4) + "...\""},
    };
    ScratchDirectory dir;
    for (const auto& c : cases) {
        WriteFile(dir / "source.txt", c.source);
        // The limit counts address space that is mapped, whether or not it is read, so the size of
        // ICU's data is added to the 51,200 KiB meant for the binder's own work.
        const BinderRun run =
            RunBinderInShell("ulimit -v " + std::to_string(51200 + IcuDataKib()) + " && exec \"$@\"",
                             {dir / "source.txt", "--emit-areas", dir / "areas", "--from", c.kind});
        EXPECT_EQ(run.exitCode, 1) << c.what << "\n" << run.err.substr(0, 1000);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << "\n" << run.err.substr(0, 1000);
        // The report must stay short too, even where over a million lines are at fault or one name
        // is 8 MiB long.
        EXPECT_LT(run.err.size(), 4000u) << c.what;
    }
}

// Four ways for a name to reach a message: a fault inside the source, a run whose names are in
// order, an output in a directory that does not exist, and an unknown option. Both streams are
// searched, since the name may turn up in either.
TEST(BindSafety, NamesReachTheTerminalWithoutTheirControlCharacters) {
    ScratchDirectory dir;
    const std::string bad = dir / "bad\x1b]0;title\x07.txt", good = dir / "good\x1b[2J.txt";
    WriteFile(bad, "a\x01\n");
    WriteFile(good, Text);
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{bad, "--emit-areas", dir / "areas"},
          std::vector<std::string>{good, "--emit-areas", dir / "areas\x1b[1m"},
          std::vector<std::string>{good, "--emit-areas", dir / "none\x1b[1m/areas"},
          std::vector<std::string>{good, "--frobnicate\x1b[1m"}}) {
        const BinderRun run = RunBinder(arguments);
        EXPECT_EQ((run.out + run.err).find_first_of("\x1b\x07"), std::string::npos) << arguments[0];
        // Byte 1Bh is 27, so it is shown as {#27}. Looking for that as well rules out a message
        // that passes the check above simply by leaving the name out.
        EXPECT_NE((run.out + run.err).find("{#27}"), std::string::npos) << run.out << run.err;
    }
}

TEST(BindSafety, AreasWhoseLinesOverlapDumpInBoundedMemory) {
    // 16,800 lines that all start at the first byte of a chunk without a line
    // end: read out one by one, each would be 64,512 characters of three bytes.
    std::vector<uint8_t> areas(AreasSize, 0xB3);
    // The header is cleared so that its fields are zero apart from the words set next; left at
    // B3h, they would hold large meaningless values.
    std::fill(areas.begin(), areas.begin() + HeaderSize, 0);
    // Words are stored low byte first: 16,800 is 41A0h, so A0h is written and then 41h.
    for (size_t word : {offset::ChunkTable, offset::LineCount}) {
        areas[word] = MaxLines & 0xFF;
        areas[word + 1] = MaxLines >> 8;
    }
    ScratchDirectory dir;
    WriteFile(dir / "areas", std::string(areas.begin(), areas.end()));
    // The dump goes to a file so that its size can be measured. Written out in full it would be
    // 16,800 x 64,512 x 3 bytes, about 3.25 GB.
    const BinderRun run =
        RunBinderInShell(std::string(Bounded) + " > " + dir / "dump", {"--dump", dir / "areas"});
    // The dump is written and the exit code is still 1, because a dump that does not bind back to
    // the same manuscript counts as a failure.
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("warning: lines 2 to 16800 overlap the lines before them"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("the dump does not bind back to the same manuscript"), std::string::npos)
        << run.err;
    EXPECT_LT(fs::file_size(dir / "dump"), 1u << 20);
}

// A matcher that calls itself for each character would use up a stack of 256 KiB on a long line.
// The first two lines are refused for their length; the last two have 255 characters and must be
// matched. In the last expression the inner group can match nothing, so a matcher that repeated it
// blindly would not come to an end. Group 1 is the single "a", which keeps the title short.
TEST(BindSafety, TheSectionMatcherStaysWithinASmallStackOnLinesOfAnyLength) {
    ScratchDirectory dir;
    const struct {
        std::string line, expression;
        int exitCode;
        std::string message;
    } cases[] = {
        {std::string(100000, 'a'), "^(.*)$", 1, "the line is 100,000 characters long"},
        {std::string(20000, 'a'), "^((a|b)*)$", 1, "the line is 20,000 characters long"},
        {std::string(255, 'a'), "^(a)((a|b)*)$", 0, "1 sections"},
        {std::string(254, 'a') + "b", "^(a)(a|b|(a*)*)*$", 0, "1 sections"},
    };
    for (const auto& c : cases) {
        WriteFile(dir / "source.txt", c.line + "\n");
        const BinderRun run = RunBinderInShell("ulimit -s 256 && " + std::string(Bounded),
                                               {dir / "source.txt", "--emit-areas", dir / "areas", "--from",
                                                "quire", "--sections-from", c.expression});
        EXPECT_EQ(run.exitCode, c.exitCode) << c.expression << "\n" << run.err;
        EXPECT_NE((run.out + run.err).find(c.message), std::string::npos) << run.out << run.err;
    }
}

// Each write to /dev/full fails for lack of room. Short output such as the help can wait in a
// buffer until the program ends, so the error may show only at the last flush, which has to be
// checked as well. With --emit-areas the areas go to a file, and it is the report on standard
// output that fails.
TEST(BindSafety, AFailedWriteToStandardOutputIsAFault) {
    ScratchDirectory dir;
    WriteFile(dir / "notes.txt", Text);
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--dump", BuildDirectory() + "/quire"},
          std::vector<std::string>{"--dump", BuildDirectory() + "/quire", "-o", "-"},
          std::vector<std::string>{dir / "notes.txt", "--emit-areas", dir / "areas"},
          std::vector<std::string>{"--help"}}) {
        // Only standard output is redirected; standard error stays readable, so the message can be
        // checked.
        const BinderRun run = RunBinderInShell("exec \"$@\" > /dev/full", arguments);
        EXPECT_EQ(run.exitCode, 1) << arguments[0];
        EXPECT_NE(run.err.find("standard output: No space left on device"), std::string::npos) << run.err;
    }
}

TEST(BindSafety, ASignalWhileTheOutputIsWrittenRemovesTheTemporaryFile) {
    ScratchDirectory dir;
    WriteFile(dir / "notes.txt", Text);
    // A viewer of 40 MB (its sections stay where they are), so that writing it takes a while.
    fs::copy_file(ViewerPath(), dir / "viewer");
    // The stream is a temporary object, so it is flushed and closed at the end of this statement,
    // before a binder reads the file. The 41,943,040 added bytes leave room below the 67,108,864 a
    // viewer may have.
    std::ofstream(dir / "viewer", std::ios::app) << std::string(40 << 20, '\0');
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        // A directory of its own for each signal: it starts empty, so anything that appears in it
        // comes from this run.
        ScratchDirectory out;
        const std::string binder = BinderPath(), source = dir / "notes.txt", program = out / "program",
                          viewer = dir / "viewer";
        const char* argv[] = {binder.c_str(), source.c_str(), "-o",   program.c_str(),
                              "--viewer",     viewer.c_str(), nullptr};
        pid_t pid = -1;
        // Spawned directly, because the test needs the process number and must act while the
        // binder is still running.
        ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ), 0);
        bool seen = false;
        // Looks every 100 microseconds, for at least 2 seconds in all, until something appears in
        // the output directory. Signalling sooner could end the binder before there is a temporary
        // file to remove.
        for (int k = 0; k < 20000 && !seen; ++k) {
            seen = !fs::is_empty(out.path);
            if (!seen) std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        // Sent even if nothing was seen, so that waitpid below returns. The process has not been
        // waited for yet, so its number cannot have passed to another one.
        kill(pid, sig);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(seen) << "the temporary file appeared";
        // The binder must die of the signal itself, not exit with a code after cleaning up, so
        // that a shell or make can tell it was interrupted.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig)
            << "signal " << sig << ", status " << status;
        // The message is built only when the check fails, and then the directory has an entry, so
        // front() is not called on an empty list.
        EXPECT_TRUE(fs::is_empty(out.path)) << "signal " << sig << " left " << Entries(out.path).front();
    }
}

}  // namespace
}  // namespace quire::test
