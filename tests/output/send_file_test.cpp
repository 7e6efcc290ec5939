// Send to file: the exact bytes of files from a table of small manuscripts,
// the name and overwrite questions, and every way the writing can end: Esc,
// a file that cannot be created, failed writes; an earlier file is never lost.
#include "output/send_file.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "manuscript/areas.h"
#include "manuscript/encode.h"
#include "screen/saved_windows.h"
#include "tests/output/output_fixture.h"
#include "viewer/display.h"

namespace quire::test {
namespace {

namespace fs = std::filesystem;

// The locale the environment names, set for a while: LC_ALL, which wins.
struct LocaleSet {
    // The earlier value is copied before setenv, which may invalidate the pointer that getenv
    // returned. A null result, for a variable that is not set, leaves saved empty.
    explicit LocaleSet(const char* name) {
        if (const char* before = std::getenv("LC_ALL")) saved = before;
        setenv("LC_ALL", name, 1);
    }
    // An empty saved value removes the variable again. Objects of this type nest: one made inside
    // a test is destroyed first and puts back the fixture's "C".
    ~LocaleSet() {
        if (saved.empty())
            unsetenv("LC_ALL");
        else
            setenv("LC_ALL", saved.c_str(), 1);
    }
    std::string saved;
};

// Runs the send command on scripted keys and then checks the file's bytes, the directory's names
// and row 25. StartLines or Start loads a manuscript, ScriptName queues the scope and the name,
// and a further y is queued where something already stands at the path, since the overwrite
// question comes before any writing. Send expects the command to return; tests that look at a
// message or question expect Finishes to be false, because the command is then still waiting for a
// key. Comparing whole directory listings also catches a temporary file left behind.
class SendFileTest : public OutputTest {
  protected:
    // The text of lines as a manuscript that may be saved, started.
    void StartLines(const std::vector<std::string>& lines, uint8_t margin = 0) {
        encode::ManuscriptContent content = TextManuscript(lines);
        content.leftMargin = margin;
        content.outputPermission = 2;
        Start(content);
    }

    // Scripts the whole manuscript and a typed name.
    void ScriptName(const std::string& name) {
        headless::AddKeys("w");
        headless::AddKeys(name);
        headless::AddKeys("\r");
    }

    // Runs SendToFile to its end on the scripted keys.
    void Send() { ASSERT_TRUE(Finishes(SendToFile)); }

    // As a member it is set before a test body runs and restored after it, so results do not
    // depend on the locale of whoever runs the tests.
    LocaleSet locale_{"C"};  // code page 437 bytes, unless a test sets another
};

// Each file sent begins with these two line ends, even when the range holds no line at all.
constexpr std::string_view TwoEmptyLines = "\n\n";

TEST_F(SendFileTest, FilesHoldExactlyTheseBytesInTheLocalesPlainText) {
    // The picture's text starts with "-C-" as a screen-only line does, yet it has to appear in the
    // file.
    const std::string picture = encode::EncodeScreenImageLine(
        ScreenImageForm::Esc,
        std::vector<encode::ImageRun>{{7, '-', 1}, {7, 'C', 1}, {7, '-', 1}, {7, 'p', 2}});
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        uint8_t margin;
        std::string bytes;  // in the C locale: code page 437
        std::string utf8;   // in a UTF-8 locale; empty: the same bytes
        std::vector<std::pair<size_t, std::string>> images = {};
    };
    // A line holding only ~ still gives a row with its margin, here two blanks. In the glyph case,
    // each code page 437 byte becomes the character the screen shows for it: 81h is ü, and even
    // the control codes 01h and 0Bh become the face and the male sign. In the C locale the same
    // bytes go out as they are.
    const std::vector<Case> cases = {
        {"two empty lines, then a line each", {"ab", "cd"}, 0, "\n\nab\ncd\n", ""},
        {"highlights as angle brackets", {"\006word\005 \020i\021 \003u\004"}, 0, "\n\n<word> <i> <u>\n", ""},
        {"~ left out, a form feed a space, the margin before each line",
         {"~", "a\014b", "x~y"},
         2,
         "\n\n  \n  a b\n  xy\n",
         ""},
        {"line drawing, accents and pictures as the glyphs the screen shows",
         {"\xC4\xB3\xDB Z\x81rich \x7F\x01\x0B"},
         0,
         "\n\n\xC4\xB3\xDB Z\x81rich \x7F\x01\x0B\n",
         "\n\n\u2500\u2502\u2588 Z\u00FCrich \u2302\u263A\u2642\n"},
        {"a screen-only line never, a screen picture as its text",
         {"-C-hidden", "-", "seen"},
         1,
         "\n\n -C-pp\n seen\n",
         "",
         {{1, picture}}},
    };
    // The two UTF-8 names spell the encoding differently, "UTF-8" and "utf8", and both must be
    // recognised.
    const std::pair<const char*, bool> locales[] = {{"C", false}, {"C.UTF-8", true}, {"de_DE.utf8", true}};
    for (const Case& c : cases)
        for (const auto& [locale, utf8] : locales) {
            // Made anew in each round, so its destructor restores the fixture's locale before the
            // next name is set.
            const LocaleSet set(locale);
            encode::ManuscriptContent content = TextManuscript(c.lines);
            for (const auto& [index, encoded] : c.images) content.lines[index] = encoded;
            content.leftMargin = c.margin;
            Start(content);
            // Without this, the file from the round before would raise the overwrite question, for
            // which no key is queued.
            fs::remove(directory_ / "out.txt");
            ScriptName("out.txt");
            Send();
            // An empty utf8 means that the text is the same in both encodings, so the code page
            // bytes are expected there too.
            EXPECT_EQ(FileBytes(directory_ / "out.txt"), utf8 && !c.utf8.empty() ? c.utf8 : c.bytes)
                << c.name << " in " << locale;
            EXPECT_EQ(AttributeAt(1, 25), Colours.StatusColour) << c.name;
            // The picture case must not leave the shared decoder in picture mode after the
            // command.
            EXPECT_EQ(Decoder.ScreenImageFlag, ScreenImageForm::None) << c.name;
        }
}

TEST_F(SendFileTest, AnEmptyRangeGivesTwoEmptyLinesAndTheScreenRangeTheRowsShown) {
    std::vector<uint8_t> areas = BuildAreas(TextManuscript(NumberedLines(30)));
    FreshStart(areas);
    StartUp();
    headless::AddKeys("cscreen.txt\r");
    Send();
    std::string expected(TwoEmptyLines);
    // With 25 rows the text shows on rows 2 to 24, which is 23 lines, so the last 7 of the 30 must
    // be absent.
    for (int n = 1; n <= 23; ++n) expected += "Line " + std::to_string(n) + "\n";
    EXPECT_EQ(FileBytes(directory_ / "screen.txt"), expected);

    encode::ManuscriptContent content = TextManuscript(NumberedLines(6));
    content.sectionLines = {5, 6};
    areas = BuildAreas(content);
    areas[offset::SectionTable + 2] = 3;  // section 2 before section 1: the lead-in's range is 5 to 2
    FreshStart(areas);
    StartUp();
    headless::AddKeys("sempty.txt\r");
    Send();
    EXPECT_EQ(FileBytes(directory_ / "empty.txt"), TwoEmptyLines);
}

TEST_F(SendFileTest, TheNameIsKeptAsTypedAndShownUpperCasedWhileSending) {
    StartLines({"a"});
    // The link lets the name be long while the writing still fails. The error message covers the
    // first 37 columns of the notice, and the name starts after 23, so its first 14 letters are
    // hidden. A name that short would leave nothing of the upper-cased text to check.
    fs::create_symlink("/dev/full", directory_ / "a-long-name-for-the-full-device");
    ScriptName("a-long-name-for-the-full-device");
    headless::AddKeys("y");
    EXPECT_FALSE(Finishes(SendToFile));  // "File write error" waits for a key
    const std::string notice = " . . . sending text to A-LONG-NAME-FOR-THE-FULL-DEVICE ";
    const std::string message = "  File write error.  Press any key.  ";
    // The expected row is the message followed by what remains visible of the notice beneath it.
    EXPECT_EQ(RowText(25).substr(0, notice.size()), message + notice.substr(message.size()));
    EXPECT_EQ(AttributeAt(static_cast<int>(notice.size()), 25), Colours.MessageColour);
    // The upper-casing is for display only; the kept name still has its typed letters, which
    // matter where file names are case-sensitive.
    EXPECT_EQ(SendFile.SendFileName, "a-long-name-for-the-full-device");

    // The next command offers the name; Esc at it keeps the name and writes nothing.
    headless::Reset();
    headless::AddKeys("w");
    EXPECT_FALSE(Finishes(SendToFile));
    // The prompt takes 22 characters and the name 31, which makes the 53 compared.
    EXPECT_EQ(RowText(25).substr(0, 53), " Filename to send to: a-long-name-for-the-full-device");
    headless::AddKeys("w");
    headless::AddKeys("other");
    PressKey(keys::Esc);
    Send();
    EXPECT_EQ(SendFile.SendFileName, "a-long-name-for-the-full-device");
    EXPECT_FALSE(fs::exists(directory_ / "other"));
}

TEST_F(SendFileTest, TheOverwriteQuestionDecidesAndTheFileKeepsItsMode) {
    struct Case {
        const char* name;
        std::vector<platform::KeyEvent> keys;
        bool overwritten;
    };
    // In the last case 59h and 4Eh are the codes of Y and N, but they come as extended keys. Had
    // the first been taken as Yes, the file would have been overwritten; only the plain N at the
    // end answers.
    const Case cases[] = {
        {"y", {{'y'}}, true},
        {"Enter", {{keys::Enter}}, true},
        {"n", {{'n'}}, false},
        {"Esc", {{keys::Esc}}, false},
        {"extended and other keys are no answer", {{0x59, true}, {0x4E, true}, {'x'}, {'N'}}, false},
    };
    for (const Case& c : cases) {
        StartLines({"new"});
        PutFile(directory_ / "old.txt", "earlier text");
        fs::permissions(directory_ / "old.txt", fs::perms(0640));
        ScriptName("old.txt");
        for (const platform::KeyEvent& key : c.keys) headless::AddKey(key.code, key.extended);
        Send();
        EXPECT_EQ(FileBytes(directory_ / "old.txt"), c.overwritten ? "\n\nnew\n" : "earlier text") << c.name;
        // The mode must survive in both outcomes. 0640 differs from what a new file gets under the
        // common umask 022, so a replacement with default permissions would show.
        EXPECT_EQ(fs::status(directory_ / "old.txt").permissions(), fs::perms(0640)) << c.name;
        // The exact listing shows that no temporary file stays behind, whether the answer was Yes
        // or No.
        EXPECT_EQ(Names(directory_), (std::vector<std::string>{"bin", "old.txt", "printer.out"})) << c.name;
        EXPECT_EQ(headless::PendingKeys(), 0) << c.name;
        EXPECT_EQ(AttributeAt(1, 25), Colours.StatusColour) << c.name;
    }
}

TEST_F(SendFileTest, TheQuestionComesForAnythingAtThePath) {
    StartLines({"new"});
    const std::string hints = RowText(25);
    // A check that follows links would report nothing here, as the target does not exist. The
    // question must come because the link itself is there.
    fs::create_symlink("nowhere", directory_ / "dangling");
    ScriptName("dangling");
    EXPECT_FALSE(Finishes(SendToFile));
    const std::string question = " File already exists, Overwrite? (Y/N) Y ";
    EXPECT_EQ(RowText(25), question + hints.substr(question.size()));
    // The cursor stands on the offered Y, one column before the closing blank.
    EXPECT_EQ(CursorColumn(), static_cast<int>(question.size()) - 1);
    EXPECT_TRUE(CursorIsVisible());
}

TEST_F(SendFileTest, AReplacedLinkStillLeadsToTheFileItNamed) {
    StartLines({"new"});
    fs::create_directory(directory_ / "real");
    PutFile(directory_ / "real" / "file.txt", "earlier");
    fs::create_symlink("real/file.txt", directory_ / "link");
    ScriptName("link");
    headless::AddKeys("y");
    Send();
    // Replacing the name that was typed would turn the link into a regular file and leave the real
    // one with its old text.
    EXPECT_TRUE(fs::is_symlink(directory_ / "link"));
    EXPECT_EQ(FileBytes(directory_ / "real" / "file.txt"), "\n\nnew\n");
    // The target's directory is listed as well, since a temporary file for the new text belongs
    // beside the target and not beside the link.
    EXPECT_EQ(Names(directory_ / "real"), std::vector<std::string>{"file.txt"});
}

TEST_F(SendFileTest, AMemberOfAFilesGroupReplacesItWithoutTakingTheGroupAway) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can act as another user here";
    constexpr uid_t Writer = 65534;
    constexpr gid_t WriterGroup = 65534, SharedGroup = 4343;
    StartLines({"new"});
    // The writer needs write permission on the directory to put a replacement beside the file; the
    // in-place route has a test of its own.
    fs::permissions(directory_, fs::perms(0777));
    PutFile(directory_ / "shared.txt", "earlier text");
    ASSERT_EQ(chown((directory_ / "shared.txt").c_str(), 0, SharedGroup), 0);
    fs::permissions(directory_ / "shared.txt", fs::perms(0664));
    ScriptName("shared.txt");
    headless::AddKeys("y");
    // Giving up root cannot be undone within a process, so a child does it and the test program
    // keeps its rights for the checks and the clean-up.
    const pid_t child = fork();
    if (child == 0) {
        const gid_t groups[] = {SharedGroup};
        // The order is needed: setgroups and setgid require root's rights, which setuid gives up.
        // The shared group is only a supplementary one, so a file the child creates would normally
        // belong to its primary group instead.
        const bool dropped = setgroups(1, groups) == 0 && setgid(WriterGroup) == 0 && setuid(Writer) == 0;
        // The exit code is the child's only report. It is 1 both when the change of user fails and
        // when the command ends waiting at a message.
        _exit(dropped && Finishes(SendToFile) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    struct stat replaced;
    ASSERT_EQ(stat((directory_ / "shared.txt").c_str(), &replaced), 0);
    EXPECT_EQ(FileBytes(directory_ / "shared.txt"), "\n\nnew\n");
    EXPECT_EQ(replaced.st_gid, SharedGroup) << "the group keeps its write permission";
    // The mask removes the file type bits from st_mode and leaves the permissions and the set-id
    // and sticky bits.
    EXPECT_EQ(replaced.st_mode & 07777, 0664u);
}

TEST_F(SendFileTest, ANewFileGetsTheModeTheUmaskAllows) {
    StartLines({"a"});
    // 0666 without the bits of 027 is 0640. The umask belongs to the whole process, so it is put
    // back before the check.
    const mode_t saved = umask(027);
    ScriptName("new.txt");
    Send();
    umask(saved);
    EXPECT_EQ(fs::status(directory_ / "new.txt").permissions(), fs::perms(0640));
}

TEST_F(SendFileTest, ANameThatCannotBeCreatedIsReported) {
    fs::create_directory(directory_ / "sub");
    for (const std::string name : {"sub", "missing/x.txt", "sub/"}) {
        StartLines({"a"});
        ScriptName(name);
        // Nothing stands at the path in the directory that does not exist, so no question comes. A
        // y queued there would dismiss the message, and Finishes would be true.
        if (name != "missing/x.txt")
            headless::AddKeys("y");  // a directory is there: the question comes first
        EXPECT_FALSE(Finishes(SendToFile)) << name;
        const std::string message = "  Cannot create " + name + ".  Press any key.  ";
        EXPECT_EQ(RowText(25).substr(0, message.size()), message) << name;
        EXPECT_EQ(Names(directory_), (std::vector<std::string>{"bin", "printer.out", "sub"})) << name;
        EXPECT_TRUE(fs::is_empty(directory_ / "sub")) << name;
    }
}

// Limits the size of files the test program may write, as ulimit -f does;
// the signal that passing the limit raises keeps its default, which ends the
// program, so the writing must keep it from coming.
struct FileSizeLimit {
    explicit FileSizeLimit(rlim_t bytes) {
        // The old limits are read first, because the new limit reuses their hard maximum.
        getrlimit(RLIMIT_FSIZE, &saved);
        previousHandler = std::signal(SIGXFSZ, SIG_DFL);
        // Only the soft limit is lowered. An ordinary user could not raise a lowered hard limit
        // again, and the destructor could then not restore it.
        rlimit limit{bytes, saved.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit applies to every file the process writes, so the tests hold this object in a block
    // just around the command and have the old state back before they check anything.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
    }
    rlimit saved;
    void (*previousHandler)(int);
};

TEST_F(SendFileTest, AFailedWriteKeepsAnEarlierFileOrWhatWasWritten) {
    const std::vector<std::string> lines(100, std::string(48, 'x'));  // 5,004 bytes in the file
    std::string full(TwoEmptyLines);
    for (const std::string& line : lines) full += line + "\n";

    StartLines(lines);
    PutFile(directory_ / "old.txt", "earlier text");
    ScriptName("old.txt");
    headless::AddKeys("y");
    {
        // 2000 bytes fall in the middle of the text, so the writing starts well and fails partway.
        FileSizeLimit limit(2000);
        EXPECT_FALSE(Finishes(SendToFile));
    }
    EXPECT_EQ(RowText(25).substr(0, 37), "  File write error.  Press any key.  ");
    // The earlier text is intact because the new one did not take its place before it was
    // complete.
    EXPECT_EQ(FileBytes(directory_ / "old.txt"), "earlier text");
    EXPECT_EQ(Names(directory_), (std::vector<std::string>{"bin", "old.txt", "printer.out"}));

    StartLines(lines);
    ScriptName("new.txt");
    {
        FileSizeLimit limit(2000);
        EXPECT_FALSE(Finishes(SendToFile));
    }
    // With no earlier file to protect, the part that was written stays. After the two line ends
    // come 40 lines of 49 bytes, 1960 in all, and then 38 characters of the next line.
    EXPECT_EQ(FileBytes(directory_ / "new.txt"), full.substr(0, 2000));
    EXPECT_EQ(Names(directory_), (std::vector<std::string>{"bin", "new.txt", "old.txt", "printer.out"}));
}

TEST_F(SendFileTest, ALinkThatLeadsNowhereCreatesTheFileItNames) {
    struct Case {
        const char* name;
        // The first link's name is the one typed at the prompt. A relative target is resolved from
        // the directory that holds the link, so "../end.txt" in sub/second names end.txt in the
        // test's own directory.
        std::vector<std::pair<std::string, std::string>> links;  // name, what it holds
        // Empty marks the absolute case, whose real target is only known once the test directory
        // exists.
        std::string created;
    };
    const Case cases[] = {
        {"a name beside it", {{"dangling", "nowhere"}}, "nowhere"},
        {"a name in another directory, relative to the link's", {{"sub/dangling", "new.txt"}}, "sub/new.txt"},
        {"a link to a link", {{"first", "sub/second"}, {"sub/second", "../end.txt"}}, "end.txt"},
        {"an absolute name", {{"dangling", (std::filesystem::temp_directory_path() / "x").string()}}, ""},
    };
    for (const Case& c : cases) {
        StartLines({"new"});
        fs::remove_all(directory_ / "sub");
        fs::create_directory(directory_ / "sub");
        std::string created = c.created;
        // The link is made here with the real absolute path; the target given in the table is not
        // used, as the loop below skips a name that is already a link.
        if (created.empty()) {  // the absolute name, in the test's own directory
            created = (directory_ / "absolute.txt").string();
            fs::remove(directory_ / "dangling");
            fs::create_symlink(created, directory_ / "dangling");
        }
        for (const auto& [name, target] : c.links)
            if (!fs::is_symlink(directory_ / name)) fs::create_symlink(target, directory_ / name);
        ScriptName(c.links.front().first);
        headless::AddKeys("y");
        Send();
        for (const auto& [name, target] : c.links)
            EXPECT_TRUE(fs::is_symlink(directory_ / name)) << c.name << ": " << name << " stays a link";
        EXPECT_EQ(FileBytes(fs::path(created).is_absolute() ? fs::path(created) : directory_ / created),
                  "\n\nnew\n")
            << c.name;
        // The next case may use the same link name, and its target must not exist when it starts,
        // so both the links and the created file are removed.
        for (const auto& [name, target] : c.links) fs::remove(directory_ / name);
        fs::remove(fs::path(created).is_absolute() ? fs::path(created) : directory_ / created);
    }
}

TEST_F(SendFileTest, AWritableFileInADirectoryThatMayNotBeWrittenIsWrittenInPlace) {
    // No temporary can be made beside the file: "Cannot create" refused a
    // file the reader may write. Run as a user without root's rights.
    constexpr uid_t Reader = 65534;
    StartLines({"new"});
    const fs::path locked = directory_ / "locked";
    fs::create_directory(locked);
    // The earlier text is longer than the new one, so writing in place without truncating would
    // leave its tail in the file.
    PutFile(locked / "kept.txt", "the earlier text, longer than the new");
    ScriptName("locked/kept.txt");
    headless::AddKeys("y");
    bool finished = false;
    // Permission bits do not stop root, so under root the command runs in a child as another user.
    // That user owns the file but not the directory around it.
    if (geteuid() == 0) {
        // The other user must be able to pass through the test's directory to reach the file.
        fs::permissions(directory_, fs::perms(0755));
        ASSERT_EQ(chown((locked / "kept.txt").c_str(), Reader, Reader), 0);
        const pid_t child = fork();
        if (child == 0) _exit(setgid(Reader) == 0 && setuid(Reader) == 0 && Finishes(SendToFile) ? 0 : 1);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    } else {
        // An ordinary user owns the directory, so its write permission is taken away just for the
        // run and given back afterwards, without which the clean-up could not delete the file
        // inside.
        fs::permissions(locked, fs::perms(0555));
        finished = Finishes(SendToFile);
        fs::permissions(locked, fs::perms(0755));
    }
    EXPECT_TRUE(finished) << "the command ended with a message";
    EXPECT_EQ(FileBytes(locked / "kept.txt"), "\n\nnew\n");
    EXPECT_EQ(Names(locked), std::vector<std::string>{"kept.txt"});
}

TEST_F(SendFileTest, TheRunningProgramCannotBeCreated) {
    // Written over, the viewer would lose the only copy of its manuscript.
    const fs::path program = fs::read_symlink("/proc/self/exe");
    // Size and time are noted before the attempts, so that any write to the program's own file
    // would show below.
    const auto size = fs::file_size(program);
    const auto written = fs::last_write_time(program);
    fs::create_symlink(program, directory_ / "notes");
    std::vector<std::string> names{"/proc/self/exe", "notes"};
    std::error_code linked;
    // A hard link has its own path but is the same file, so comparing resolved paths would not
    // recognise it. Creating one can fail, for instance across file systems; the error code then
    // leaves this name out of the test.
    fs::create_hard_link(program, directory_ / "copy", linked);  // the same file under another name
    if (!linked) names.push_back("copy");
    for (const std::string& name : names) {
        StartLines({"new"});
        ScriptName(name);
        headless::AddKeys("y");
        EXPECT_FALSE(Finishes(SendToFile)) << name;
        const std::string message = "  Cannot create " + name + ".  Press any key.  ";
        EXPECT_EQ(RowText(25).substr(0, message.size()), message) << name;
        EXPECT_EQ(fs::file_size(program), size) << name;
        EXPECT_EQ(fs::last_write_time(program), written) << name;
    }
    // This removes only the extra name, and does nothing if the link was never made, so the
    // listing below is the same either way.
    fs::remove(directory_ / "copy");
    EXPECT_EQ(Names(directory_), (std::vector<std::string>{"bin", "notes", "printer.out"}));
}

TEST_F(SendFileTest, AFailureOfTheLastFlushIsAWriteError) {
    // The file would be just 8 bytes, few enough to stay in an output buffer until the end. The
    // device's refusal then appears only at the final flush, whose result must be checked like
    // that of any other write.
    StartLines({"short"});
    ScriptName("/dev/full");
    headless::AddKeys("y");
    EXPECT_FALSE(Finishes(SendToFile));
    EXPECT_EQ(RowText(25).substr(0, 37), "  File write error.  Press any key.  ");
}

TEST_F(SendFileTest, EscWhileWritingLeavesAnEarlierFileAsItWasAndNoNewOne) {
    StartLines({"one", "two"});
    PutFile(directory_ / "old.txt", "earlier text");
    ScriptName("old.txt");
    headless::AddKeys("y");
    // The key is held back until the writing runs; queued as an ordinary key it could be taken by
    // a question.
    headless::AddKey(keys::Esc, false, true);
    Send();
    EXPECT_EQ(FileBytes(directory_ / "old.txt"), "earlier text");
    EXPECT_EQ(Names(directory_), (std::vector<std::string>{"bin", "old.txt", "printer.out"}));
    // The viewer's text is back on the screen, with the first manuscript line on row 2 and no
    // message left waiting.
    EXPECT_EQ(RowText(2).substr(0, 3), "one");

    StartLines({"one", "two"});
    ScriptName("new.txt");
    headless::AddKey('x', false, true);  // another key is dropped and the writing goes on
    Send();
    EXPECT_EQ(FileBytes(directory_ / "new.txt"), "\n\none\ntwo\n");

    StartLines({"one", "two"});
    ScriptName("gone.txt");
    headless::AddKey(keys::Esc, false, true);
    Send();
    EXPECT_FALSE(fs::exists(directory_ / "gone.txt"));
    // The new.txt of the run before is still there, while the cancelled run left neither gone.txt
    // nor a temporary file.
    EXPECT_EQ(Names(directory_), (std::vector<std::string>{"bin", "new.txt", "old.txt", "printer.out"}));
}

TEST_F(SendFileTest, ATypedNameBeyondAsciiNamesTheFileInTheLocalesEncoding) {
    // Replaces the fixture's "C" locale for this test, as the name's conversion depends on it.
    const LocaleSet set("C.UTF-8");
    StartLines({"a"});
    ScriptName("caf\x82.txt");
    Send();
    // 82h is é in code page 437, and the file system gets its UTF-8 form, the two bytes C3h A9h.
    EXPECT_EQ(FileBytes(directory_ / "caf\xC3\xA9.txt"), "\n\na\n");
    // The kept name stays in the code page as typed, so the conversion applies only to the path
    // and the next prompt can offer the same characters.
    EXPECT_EQ(SendFile.SendFileName, "caf\x82.txt");
}

}  // namespace
}  // namespace quire::test
