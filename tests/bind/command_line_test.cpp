// quire-bind's command line: binding into a copy of the viewer that keeps its
// run bits, areas files in and out, the dump of a program, the viewer found
// installed or in the build tree, the targets that choose it (an arm64 program
// run under qemu), failed runs that leave nothing behind, usage faults, and
// the build's own binding of the default manuscript.
#include <elf.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "manuscript/encode.h"
#include "tests/bind/binder.h"
#include "tests/support/support.h"

namespace quire::test {
namespace {

// Runs the built quire-bind as a separate process and judges it by its exit status, what it prints
// and the files it leaves. Status 0 is success, 1 a run that failed at its work and 2 a command
// line it cannot use. Files go into a fresh scratch directory, whose whole listing is compared
// where leftovers matter. SmallSource is the usual input: it is spelled just as --dump prints it,
// so bind and dump must give it back byte for byte, and its title and counts are expected by name
// below.
constexpr const char* SmallSource =
    "@title Small\n@section One\nfirst {1}line{/1}\n@section Two\nsecond line\n";

// The file names in a directory, sorted.
std::vector<std::string> Entries(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    // A directory iterator gives names in no fixed order; sorting lets callers compare with a list
    // written in byte order.
    std::sort(names.begin(), names.end());
    return names;
}

// The permission bits of a file.
mode_t Mode(const std::string& path) {
    struct stat status {};
    stat(path.c_str(), &status);
    // The mask drops the file type bits: 0100755 becomes 0755. Set-user-ID, set-group-ID and
    // sticky bits stay in.
    return status.st_mode & 07777;
}

// The areas inside a bound program (the test fails when there are none).
std::vector<uint8_t> AreasOf(const std::string& program) {
    std::vector<uint8_t> areas;
    std::string error;
    // EXPECT and not ASSERT, since ASSERT can only be used in a function returning void. The
    // caller therefore goes on after a failure, with whatever areas then holds.
    EXPECT_TRUE(encode::ReadAreasFromExecutable(program, areas, error)) << error;
    return areas;
}

TEST(BindCommandLine, BindsIntoACopyOfTheViewerThatKeepsItsRunBits) {
    ScratchDirectory dir;
    WriteFile(dir / "small.txt", SmallSource);
    // One run writes both the program and the areas file, so the two can be compared below.
    const BinderRun run = RunBinder(
        {dir / "small.txt", "-o", dir / "small", "--viewer", ViewerPath(), "--emit-areas", dir / "areas"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Mode(dir / "small"), Mode(ViewerPath()));
    // Equal modes alone would also hold for two files that cannot be run, so the owner's execute
    // bit is checked by itself.
    EXPECT_NE(Mode(dir / "small") & 0100, 0);
    const std::string areas = ReadFile(dir / "areas");
    ASSERT_EQ(areas.size(), AreasSize);
    EXPECT_TRUE(AreasOf(dir / "small") == std::vector<uint8_t>(areas.begin(), areas.end()));
    EXPECT_EQ(Entries(dir.path), (std::vector<std::string>{"areas", "small", "small.txt"}))
        << "no temporary files";
    // Only text counts as lines: "first line" and "second line" make 2, while the @title and
    // @section directives add none.
    EXPECT_NE(run.out.find("small.txt: 2 lines, 2 sections, 2 section titles, 0 Info lines"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("wrote " + dir / "small"), std::string::npos) << run.out;

    // --dump takes a bound program as well as a bare areas file, and both must lead back to the
    // same source.
    const BinderRun fromProgram = RunBinder({"--dump", dir / "small"});
    const BinderRun fromAreas = RunBinder({"--dump", dir / "areas"});
    ASSERT_EQ(fromProgram.exitCode, 0) << fromProgram.err;
    EXPECT_EQ(fromProgram.out, SmallSource);
    EXPECT_EQ(fromAreas.out, SmallSource);
    // With -o the dump goes to the named file instead of standard output.
    ASSERT_EQ(RunBinder({"--dump", dir / "small", "-o", dir / "dumped.txt"}).exitCode, 0);
    EXPECT_EQ(ReadFile(dir / "dumped.txt"), SmallSource);
}

// The Windows viewer of the build, as --target windows-x86_64 finds it.
std::string WindowsViewerPath() { return BuildDirectory() + "/viewers/quire-windows-x86_64.exe"; }

TEST(BindCommandLine, BindsIntoTheWindowsViewerAndDumpsItBack) {
    // GTEST_SKIP returns from the test, so a build without this viewer reports a skip and not a
    // failure.
    if (!std::filesystem::exists(WindowsViewerPath())) GTEST_SKIP() << "no windows-x86_64 viewer in this build";
    ScratchDirectory dir;
    WriteFile(dir / "small.txt", SmallSource);
    const BinderRun run = RunBinder({dir / "small.txt", "--target", "windows-x86_64", "-o", dir / "x.exe"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const BinderRun dump = RunBinder({"--dump", dir / "x.exe"});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    EXPECT_EQ(dump.out, SmallSource);
    // Binding may not change the length: the areas have to fit in room the viewer already has,
    // with nothing appended.
    EXPECT_EQ(ReadFile(dir / "x.exe").size(), ReadFile(WindowsViewerPath()).size());
    // "MZ" are the first two bytes of a Windows executable.
    EXPECT_EQ(ReadFile(dir / "x.exe").substr(0, 2), "MZ");
    EXPECT_EQ(Entries(dir.path), (std::vector<std::string>{"small.txt", "x.exe"})) << "no temporary files";
}

TEST(BindCommandLine, AnAreasFileIsBoundUnchanged) {
    encode::ManuscriptContent content = TextManuscript({"one", "two"});
    content.title = "From elsewhere";
    // These areas come from the encoder called in this process, so the program is checked against
    // bytes quire-bind did not make itself.
    std::vector<uint8_t> areas = BuildAreas(content);
    areas[0] = 0xA5;  // a byte the viewer never reads, kept all the same
    ScratchDirectory dir;
    WriteFile(dir / "areas", std::string(areas.begin(), areas.end()));
    const BinderRun run =
        RunBinder({"--areas", dir / "areas", "-o", dir / "program", "--viewer", ViewerPath()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Compares all the bytes, including the odd first one: a binder that decoded and rebuilt the
    // areas could lose it.
    EXPECT_TRUE(AreasOf(dir / "program") == areas);

    // A file of the wrong length must be refused with both sizes named, and before a program
    // appears under the -o name.
    WriteFile(dir / "short", std::string(1000, 'x'));
    const BinderRun wrong =
        RunBinder({"--areas", dir / "short", "-o", dir / "other", "--viewer", ViewerPath()});
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_NE(wrong.err.find("is 1,000 bytes; an areas file is exactly 165,984"), std::string::npos)
        << wrong.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "other"));
}

TEST(BindCommandLine, VersionAndTheKindsOfSource) {
    const BinderRun version = RunBinder({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // Only the leading "1." is fixed, so later 1.x versions still pass.
    EXPECT_TRUE(version.out.starts_with("quire-bind 1.")) << version.out;
    ScratchDirectory dir;
    // Without --from the kind is worked out from the text. Blank lines before @title do not hide
    // it, and an unknown @ word is not enough for quire source. A letter struck over itself or
    // over an underscore means a man page, while two different letters, as in "a\bb", do not. The
    // later rows show --from overruling the guess.
    const struct {
        std::string text;
        std::vector<std::string> options;
        std::string said;
    } cases[] = {
        {"\n\n@title A manual\ntext\n", {}, "read as quire source"},
        {"@param is not a directive\n", {}, "read as plain text"},
        {"N\bNA\bAM\bME\bE\n       x\n", {}, "read as a man page"},
        {"\b\b\bbackspaces first, then _\bx\n", {}, "read as a man page"},
        {"a\bb is no overstrike\n", {}, "read as plain text"},
        {"@title A manual\ntext\n", {"--from", "plain"}, "read as plain text"},
        {"text\n", {"--from", "quire"}, "read as quire source"},
        {"# A heading\n", {"--from", "markdown"}, "read as Markdown"},
    };
    for (const auto& c : cases) {
        WriteFile(dir / "text", c.text);
        std::vector<std::string> arguments{dir / "text", "--emit-areas", dir / "areas"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const BinderRun run = RunBinder(arguments);
        EXPECT_EQ(run.exitCode, 0) << c.text << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << c.text << run.err;
        // Looks for a second "read as" from one place past the first. When there is no first, npos
        // + 1 wraps to 0 and the search again finds nothing, so that failure is left to the check
        // above.
        EXPECT_EQ(run.err.find("read as", run.err.find("read as") + 1), std::string::npos) << "said once";
    }
    // These are usage faults, hence status 2 although the source file exists. 0 and 256 lie just
    // outside the accepted 1 to 255.
    for (const auto& [options, fault] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"--from", "markup"}, "--from takes plain, markdown, man or quire, not \"markup\""},
             {{"--wrap", "0"}, "--wrap takes a number of columns from 1 to 255"},
             {{"--wrap", "256"}, "--wrap takes a number of columns from 1 to 255"},
             {{"--from", "quire", "--wrap", "80"}, "--wrap is for plain text and man pages"}}) {
        std::vector<std::string> arguments{dir / "text", "--emit-areas", dir / "areas"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const BinderRun run = RunBinder(arguments);
        EXPECT_EQ(run.exitCode, 2) << fault;
        EXPECT_NE(run.err.find(fault), std::string::npos) << run.err;
    }
    // At 10 columns this breaks into "one two" (7), "three four" (exactly 10) and "five six" (8):
    // three lines, so 2 wraps. A limit that shut out column 10 would give more.
    WriteFile(dir / "text", "one two three four five six\n");
    const BinderRun wrapped = RunBinder({dir / "text", "--emit-areas", dir / "areas", "--wrap", "10"});
    EXPECT_NE(wrapped.err.find("2 wraps of lines longer than 10 columns"), std::string::npos) << wrapped.err;
}

TEST(BindCommandLine, AFailedRunLeavesTheOldFileAndNothingElse) {
    ScratchDirectory dir;
    WriteFile(dir / "good.txt", SmallSource);
    WriteFile(dir / "bad.txt", "@comment a source with a fault\n@bogus\n");
    // Old files already stand under both output names, so a run that opened or emptied its target
    // before it was sure of success would show.
    WriteFile(dir / "program", "the old program");
    WriteFile(dir / "areas", "the old areas");
    // Each row fails for its own reason: a faulty source with two outputs asked for, a viewer that
    // does not exist, a viewer that is only a text file, a source that does not exist, and an
    // output directory that does not exist.
    const std::vector<std::vector<std::string>> failures = {
        {dir / "bad.txt", "-o", dir / "program", "--viewer", ViewerPath(), "--emit-areas", dir / "areas"},
        {dir / "good.txt", "-o", dir / "program", "--viewer", dir / "no-such-viewer"},
        {dir / "good.txt", "-o", dir / "program", "--viewer", dir / "good.txt"},
        {dir / "no-such-source.txt", "-o", dir / "program", "--viewer", ViewerPath()},
        {dir / "good.txt", "--emit-areas", dir / "no-such-directory/areas"},
    };
    for (const auto& arguments : failures) {
        const BinderRun run = RunBinder(arguments);
        EXPECT_EQ(run.exitCode, 1) << arguments[0] << " " << arguments.back();
        EXPECT_NE(run.err, "") << arguments.back();
        EXPECT_EQ(ReadFile(dir / "program"), "the old program");
        EXPECT_EQ(ReadFile(dir / "areas"), "the old areas");
        // The directory is shared by all the rows, so the full listing also catches a temporary
        // file left under a name the test could not foresee.
        EXPECT_EQ(Entries(dir.path), (std::vector<std::string>{"areas", "bad.txt", "good.txt", "program"}))
            << arguments.back();
    }
}

TEST(BindCommandLine, FindsTheViewerInstalledOrInTheBuildTreeBesideItself) {
    ScratchDirectory dir;
    std::filesystem::create_directories(dir / "bin");
    // The binder looks for viewers relative to its own place. Run from a copy here, it cannot find
    // the ones in the build directory.
    std::filesystem::copy_file(BinderPath(), dir / "bin/quire-bind");
    WriteFile(dir / "small.txt", SmallSource);
    const BinderRun alone = RunCommand(dir / "bin/quire-bind", {dir / "small.txt", "-o", dir / "small"});
    EXPECT_EQ(alone.exitCode, 1);
    // The message must name both places in the order shown, share/quire/viewers next to bin first
    // and then bin/viewers.
    EXPECT_NE(alone.err.find("there is no viewer quire-linux-x86_64 (looked for " + dir / "share/quire/viewers" +
                             "/quire-linux-x86_64 and " + dir / "bin/viewers" +
                             "/quire-linux-x86_64); name one with --viewer"),
              std::string::npos)
        << alone.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "small"));

    // One place is filled at a time and emptied at the end of the turn, so the second turn cannot
    // succeed through the first one's viewer.
    for (const char* place : {"bin/viewers", "share/quire/viewers"}) {
        std::filesystem::create_directories(dir / place);
        std::filesystem::copy_file(ViewerPath(), dir / place + "/quire-linux-x86_64");
        const BinderRun found = RunCommand(dir / "bin/quire-bind", {dir / "small.txt", "-o", dir / "small"});
        ASSERT_EQ(found.exitCode, 0) << place << ": " << found.err;
        UseManuscript(AreasOf(dir / "small").data());
        EXPECT_EQ(ManuscriptTitle(), "Small") << place;
        std::filesystem::remove_all(dir / place);
        std::filesystem::remove(dir / "small");
    }
}

// The ELF machine of a program (EM_X86_64, EM_AARCH64), 0 when it is no ELF file.
int Machine(const std::string& program) {
    // An ELF header has 16 identification bytes, a 2-byte type and then the 2-byte machine at
    // offset 18, so 20 bytes are enough.
    const std::string bytes = ReadFile(program).substr(0, 20);
    // The literal is split because E is a hex digit: written in one piece, the escape would run on
    // as \x7FE.
    if (bytes.size() < 20 || !bytes.starts_with("\x7F" "ELF")) return 0;
    // The low byte comes first. The casts matter where char is signed: EM_AARCH64 is 183 (0xB7),
    // which would otherwise become -73 and spoil the result.
    return static_cast<uint8_t>(bytes[18]) | static_cast<uint8_t>(bytes[19]) << 8;
}

TEST(BindCommandLine, EachTargetBindsItsOwnViewerAndAllWritesOneProgramEach) {
    const std::string arm64 = BuildDirectory() + "/viewers/quire-linux-arm64";
    if (!std::filesystem::exists(arm64)) GTEST_SKIP() << "no linux-arm64 viewer in this build";
    if (!std::filesystem::exists(WindowsViewerPath())) GTEST_SKIP() << "no windows-x86_64 viewer in this build";
    // quire-bind with the build's viewers beside it as a build tree has them.
    ScratchDirectory dir;
    std::filesystem::create_directories(dir / "bin/viewers");
    std::filesystem::copy_file(BinderPath(), dir / "bin/quire-bind");
    std::filesystem::copy_file(ViewerPath(), dir / "bin/viewers/quire-linux-x86_64");
    std::filesystem::copy_file(arm64, dir / "bin/viewers/quire-linux-arm64");
    std::filesystem::copy_file(WindowsViewerPath(), dir / "bin/viewers/quire-windows-x86_64.exe");
    WriteFile(dir / "small.txt", SmallSource);
    const std::string binder = dir / "bin/quire-bind";

    const BinderRun one = RunCommand(binder, {dir / "small.txt", "--target", "linux-arm64", "-o", dir / "one"});
    ASSERT_EQ(one.exitCode, 0) << one.err;
    EXPECT_EQ(Machine(dir / "one"), EM_AARCH64);
    // An arm64 program cannot run directly on an x86-64 machine, so qemu's user-mode emulator
    // starts it.
    const BinderRun version = RunCommand("/usr/bin/qemu-aarch64-static", {dir / "one", "--version"});
    EXPECT_EQ(version.exitCode, 0) << version.err;
    EXPECT_TRUE(version.out.starts_with("quire 1.")) << version.out;
    // Removed so that the listing below holds only what --target all writes.
    std::filesystem::remove(dir / "one");

    const BinderRun all = RunCommand(binder, {dir / "small.txt", "--target", "all", "-o", dir / "book"});
    ASSERT_EQ(all.exitCode, 0) << all.err;
    // The x86-64 Linux program takes the -o name as it is, the others add -arm64 and .exe. In the
    // sorted list '-' (45) comes before '.' (46).
    EXPECT_EQ(Entries(dir.path), (std::vector<std::string>{"bin", "book", "book-arm64", "book.exe", "small.txt"}));
    EXPECT_EQ(Machine(dir / "book"), EM_X86_64);
    EXPECT_EQ(Machine(dir / "book-arm64"), EM_AARCH64);
    EXPECT_EQ(ReadFile(dir / "book.exe").substr(0, 2), "MZ");
    for (const char* program : {"book", "book-arm64", "book.exe"}) {
        // The newline ends the name; without it "book" would also be found in the line for
        // book-arm64 and could pass wrongly.
        EXPECT_NE(all.out.find("wrote " + dir / program + "\n"), std::string::npos) << all.out;
        // The same x86-64 binder dumps all three, since it reads the areas out of the file and
        // does not run the program.
        const BinderRun dump = RunCommand(binder, {"--dump", dir / program});
        EXPECT_EQ(dump.out, SmallSource) << program << ": " << dump.err;
    }

    // A missing viewer: an error naming it, and no program of any target written.
    std::filesystem::remove(dir / "bin/viewers/quire-windows-x86_64.exe");
    const BinderRun missing = RunCommand(binder, {dir / "small.txt", "--target", "all", "-o", dir / "other"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find(dir / "bin/viewers/quire-windows-x86_64.exe"), std::string::npos) << missing.err;
    // The list is the same as before the run: the two targets whose viewers are still there must
    // not be written either.
    EXPECT_EQ(Entries(dir.path), (std::vector<std::string>{"bin", "book", "book-arm64", "book.exe", "small.txt"}));
}

TEST(BindCommandLine, ViewNeedsNoTemporaryDirectoryAndEndsWithTheViewersExitStatus) {
    ScratchDirectory dir;
    WriteFile(dir / "notes.txt", SmallSource);
    // The viewer runs from memory: a TMPDIR that cannot be written, or is not
    // there at all, changes nothing.
    const struct {
        // In the script "$@" stands for the binder with its arguments, so words after it follow
        // the source name. In the first row "--" hands --version on to the viewer; in the second,
        // setsid and /dev/null leave the viewer without a terminal, and it ends with status 1.
        std::string script;
        int exitCode;
        // outStart is only the beginning of the output, as the version may change; err is what the
        // viewer adds after the binder's own line.
        std::string outStart, err;
    } cases[] = {
        {"TMPDIR=" + dir / "none" + " exec \"$@\" -- --version < /dev/null", 0, "quire ", ""},
        {"TMPDIR=" + dir / "none" + " exec setsid \"$@\" < /dev/null", 1, "",
         "quire: standard input and standard output must be a terminal\n"},
    };
    for (const auto& c : cases) {
        const BinderRun run = RunBinderInShell(c.script, {"--view", dir / "notes.txt"});
        EXPECT_EQ(run.exitCode, c.exitCode) << c.script << "\n" << run.err;
        EXPECT_TRUE(run.out.starts_with(c.outStart)) << c.script << "\n" << run.out;
        // An exact comparison, so even a warning about the useless TMPDIR would fail the test.
        EXPECT_EQ(run.err, "quire-bind: " + dir / "notes.txt" + ": read as quire source\n" + c.err) << c.script;
    }
    EXPECT_EQ(Entries(dir.path), std::vector<std::string>{"notes.txt"});
}

TEST(BindCommandLine, ACommandLineItCannotUseIsAUsageFault) {
    const struct {
        // The test creates none of the files named here. Status 2 instead of 1 thus shows that the
        // arguments are judged before a file is opened.
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{}, "give a SOURCE, --view SOURCE, --areas FILE or --dump FILE"},
        {{"a.txt", "b.txt", "-o", "x"}, "one SOURCE only"},
        {{"a.txt", "--areas", "b", "-o", "x"}, "give only one of"},
        {{"a.txt"}, "say where to write"},
        {{"a.txt", "--emit-areas", "x", "--viewer", "v"}, "--viewer is used only with -o"},
        {{"--dump", "p", "--viewer", "v"}, "--dump takes only -o"},
        {{"--areas", "a", "--emit-areas", "x"}, "--areas takes only -o and --viewer"},
        {{"--areas", "a", "-o", "x", "--fold"}, "--areas takes only -o and --viewer"},
        {{"--dump", "p", "--keep-tabs"}, "--dump takes only -o"},
        {{"--view", "a.txt", "-o", "x"}, "--view writes no file"},
        {{"--view", "a.txt", "1", "2"}, "one SCHEME only"},
        {{"--view", "a.txt", "--emit-areas", "x"}, "--view writes no file"},
        {{"a.txt", "--frobnicate"}, "unknown option --frobnicate"},
        {{"a.txt", "-o"}, "-o needs a value"},
        {{"a.txt", "--viewer=", "-o", "x"}, "--viewer needs a value"},
        {{"a.txt", "--target", "linux-mips", "-o", "x"}, "unknown target linux-mips"},
        {{"a.txt", "--target", "all", "--viewer", "v", "-o", "x"}, "give --target or --viewer, not both"},
        {{"a.txt", "--target", "all", "--emit-areas", "x"}, "--target is used only with -o"},
        {{"--view", "a.txt", "--target", "all"}, "--view runs one viewer"},
        {{"--view", "a.txt", "--target", "windows-x86_64"}, "--view runs the viewer here, on Linux"},
    };
    for (const auto& c : cases) {
        const BinderRun run = RunBinder(c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // Besides its own message, each usage fault has to point the user to the help.
        EXPECT_NE(run.err.find("quire-bind --help"), std::string::npos) << run.err;
    }
}

TEST(BindCommandLine, HelpNamesEveryCommandAndOption) {
    const BinderRun run = RunBinder({"--help"});
    // Help that was asked for is a success: status 0 and text on standard output, unlike the hint
    // after a usage fault.
    EXPECT_EQ(run.exitCode, 0);
    // Words are only searched for, not their layout or order. A new option is covered once it is
    // added to this list.
    for (const char* option :
         {"SOURCE -o PROGRAM", "--viewer", "--target", "linux-arm64", "--sections-from", "--emit-areas", "--areas", "--dump", "--help",
          "--view", "--keep-tabs", "--fold", "- for standard input", "quire-bind(1)"})
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
}

TEST(BindCommandLine, TheBuildsDefaultManuscriptBindsAndHoldsWhatItShould) {
    ScratchDirectory dir;
    const std::string source = SourceDir() + "/manuscript/default.txt";
    const BinderRun run = RunBinder({source, "--viewer", ViewerPath(), "-o", dir / "quire"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<uint8_t> areas = AreasOf(dir / "quire");
    // The build's own program must hold the same areas as this fresh binding, so it fails when
    // build/quire is older than a change to the source.
    EXPECT_TRUE(AreasOf(BuildDirectory() + "/quire") == areas) << "build/quire holds the default manuscript";
    if (std::filesystem::exists(BuildDirectory() + "/quire.exe")) {
        EXPECT_TRUE(AreasOf(BuildDirectory() + "/quire.exe") == areas) << "build/quire.exe holds it too";
    }
    UseManuscript(areas.data());
    EXPECT_GE(SectionTitleCount(), 2);
    EXPECT_LE(SectionTitleCount(), 6);
    // Every section of the default manuscript has a title of its own.
    EXPECT_EQ(SectionCount(), SectionTitleCount());
    EXPECT_GT(InfoLineCount(), 0);
    EXPECT_EQ(OutputPermission(), 2);
    // More than 66 lines are needed, so 67 is the least that passes.
    EXPECT_GT(LineCount(), 3 * 22) << "several pages";
    // These flags gather over the whole manuscript: a feature may stand on any line, and one line
    // that has it is enough.
    bool highlight[3] = {}, picture = false, program = false;
    for (uint16_t n = 1; n <= LineCount(); ++n) {
        // Decoding comes first, because the Decoder state read next belongs to the line decoded
        // last. Line keeps the colour codes, which the highlight search needs.
        const std::string line = Line(n);
        picture = picture || Decoder.ScreenImageFlag != ScreenImageForm::None;
        // The "[X" mark counts only on a text line; a picture line that happened to begin so is
        // left out.
        program = program || (Decoder.ScreenImageFlag == ScreenImageForm::None && line.starts_with("[X"));
        for (int k = 0; k < 3; ++k)
            highlight[k] = highlight[k] || line.find("\x06\x10\x03"[k]) != std::string::npos;
    }
    // All three codes must occur, though not on the same line.
    EXPECT_TRUE(highlight[0] && highlight[1] && highlight[2]);
    EXPECT_TRUE(picture);
    EXPECT_TRUE(program);
}

}  // namespace
}  // namespace quire::test
