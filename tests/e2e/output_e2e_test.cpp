// Printing and sending to a file in the real viewer: a raw job through lp and
// lpstat to a private CUPS scheduler whose capture backend keeps the job's
// bytes, a job a page when pausing, a stopped or rejecting queue, no
// scheduler, one that does not answer, and no lp at all; a PRINTER path; and
// files written, overwritten, refused and kept, named beyond ASCII, in the
// locale's text; outputs that stall ended by Esc; a file size limit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "manuscript/encode.h"
#include "tests/e2e/harness.h"
#include "tests/support/support.h"

// Drives the viewer through an e2e::Session and compares the bytes that reach a printer or a file
// with exact expected text. A print test either sets PRINTER to a path, which the viewer writes
// itself, or sets CUPS_SERVER to the socket of a PrivateCups, where the job passes through lp to a
// capture script and is read back with CapturedJob. Tests of long or blocked output use
// FullManuscript and look at the viewer from outside, through /proc and inotify, to act while the
// writing is still under way. Answers must follow the order of the viewer's questions, since a
// step waits for the text of the next question before it goes on.
extern char** environ;

namespace quire {
namespace {

namespace fs = std::filesystem;
using e2e::ShowsKeyHints;
using namespace std::string_literals;

using test::FileBytes;
using test::PutFile;

// A manuscript of two lines that may be printed and saved, with a highlight.
std::vector<uint8_t> TwoLines() {
    encode::ManuscriptContent content = test::TextManuscript({"First \006bold\005 line", "second"});
    content.title = "Output";
    // Value 2 is what the manuscripts in this file that are sent to a file carry; the pausing
    // test, which only prints, manages with 1.
    content.outputPermission = 2;
    return test::BuildAreas(content);
}

// The job TwoLines gives on the dot matrix printer at 66 lines a page.
std::string TwoLinesJob() {
    // The byte after ESC C is the page length, and 'B' is 66. The page adds up to it: the header
    // line and the five empty lines below it make 6, the text 2 and the loop below 58, and 6 + 2 +
    // 58 = 66. A change to the number of text lines in TwoLines must change the 58 as well.
    std::string job = "\033CB" + std::string(72, ' ') + "1." + "\r\n\r\n\r\n\r\n\r\n\r\n";
    job += "First \033Ebold\033F line\r\nsecond\r\n";
    for (int i = 0; i < 58; ++i) job += "\r\n";
    return job;
}

// The print questions answered with their defaults, the whole manuscript
// chosen; the last answer's key and whatever is typed right behind it.
void PrintWithDefaults(e2e::Session& quire, std::string_view lastKeys = "\r") {
    // Each call pairs the keys that answer the question on screen with the text of the question
    // that must follow, so a changed order of questions fails at the step where it differs. Answer
    // is found through its Session argument, without the e2e:: prefix.
    Answer(quire, "p", "<H>ewlett Packard");
    Answer(quire, "\r", "<W>hole manuscript");
    Answer(quire, "w", "Printing page length:");
    Answer(quire, "\r", "Pause after each page");
    Answer(quire, "\r", "Use alternative line drawing");
    // Nothing is awaited after the last keys, because what comes next differs by test: the key
    // hints again, a stall, or an error message. Keys placed behind the Return are already in the
    // viewer's input when the job starts.
    quire.Send(lastKeys);
}

// A CUPS scheduler of the test's own: its configuration, spool and a raw queue
// "q" (the default), a stopped queue "stopped" and one that rejects jobs,
// "rejecting", all printing through a backend that adds each whole job's
// bytes to one file. Stopped when it goes.
struct PrivateCups {
    PrivateCups() {
        const fs::path root = directory.path;
        fs::permissions(root, fs::perms(0755));  // the scheduler's helpers run as lp
        for (const char* folder : {"spool", "state", "cache", "tmp", "ppd", "bin/backend"})
            fs::create_directories(root / folder);
        // The scheduler finds its own helper programs below ServerBin, so the system's entries are
        // linked in. The backend folder is left out and stays the test's own, with capture as its
        // one backend; no real printer can be reached through it.
        for (const fs::directory_entry& entry : fs::directory_iterator("/usr/lib/cups"))
            if (entry.path().filename() != "backend")
                fs::create_symlink(entry.path(), root / "bin" / entry.path().filename());
        // CUPS runs a backend without arguments to list its devices, which the first line of the
        // script answers. For a job the sixth argument, when given, is the file to print; without
        // it ${6:+"$6"} vanishes and cat reads the job from standard input. Earlier jobs are
        // copied in first, so the file holds the jobs one after another.
        PutFile(
            root / "bin/backend/capture",
            "#!/bin/sh\n"
            "[ $# -eq 0 ] && { echo 'direct capture \"Unknown\" \"Capture\"'; exit 0; }\n"
            "out=${DEVICE_URI#capture:}\n"
            "# the jobs so far and this one, renamed in: a job shows whole or not at all\n"
            "{ cat \"$out\" 2>/dev/null; cat ${6:+\"$6\"}; } > \"$out.part\" && mv \"$out.part\" \"$out\"\n");
        fs::permissions(root / "bin/backend/capture", fs::perms(0700));  // run as root, as cupsd runs it
        socket = (root / "cups.sock").string();
        captured = root / "captured";
        PutFile(root / "cupsd.conf",
                "Listen " + socket +
                    "\nLogLevel warn\nBrowsing No\nDefaultAuthType None\nWebInterface No\n"
                    "<Location />\nOrder allow,deny\nAllow all\n</Location>\n");
        std::string files;
        for (const auto& [name, folder] :
             std::vector<std::pair<std::string, std::string>>{{"ServerRoot", ""},
                                                              {"ServerBin", "bin"},
                                                              {"RequestRoot", "spool"},
                                                              {"StateDir", "state"},
                                                              {"CacheDir", "cache"},
                                                              {"TempDir", "tmp"},
                                                              {"AccessLog", "access_log"},
                                                              {"ErrorLog", "error_log"},
                                                              {"PageLog", "page_log"}})
            files += name + " " + (root / folder).string() + "\n";
        PutFile(root / "cups-files.conf", files);
        const std::string device = "DeviceURI capture:" + captured.string() + "\n";
        // The three queues share one device, so a job that got through the stopped or the
        // rejecting queue would show up in the captured file too.
        PutFile(root / "printers.conf",
                "<DefaultPrinter q>\nState Idle\nAccepting Yes\n" + device +
                    "</DefaultPrinter>\n<Printer stopped>\nState Stopped\nAccepting Yes\n" + device +
                    "</Printer>\n<Printer rejecting>\nState Idle\nAccepting No\n" + device + "</Printer>\n");
        // These strings must live until posix_spawn returns, because argv holds pointers into
        // them.
        const std::string conf = (root / "cupsd.conf").string(),
                          filesConf = (root / "cups-files.conf").string();
        // With -f the scheduler stays in the foreground, so the pid from posix_spawn is the
        // scheduler itself and the destructor can end it and wait for it.
        std::vector<char*> argv{const_cast<char*>("/usr/sbin/cupsd"),
                                const_cast<char*>("-f"),
                                const_cast<char*>("-c"),
                                const_cast<char*>(conf.c_str()),
                                const_cast<char*>("-s"),
                                const_cast<char*>(filesConf.c_str()),
                                nullptr};
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
            ADD_FAILURE() << "cupsd could not be started (package cups-daemon)";
            // After a failed spawn the value in pid is not specified; -1 makes the destructor
            // leave it alone. The failure is recorded with ADD_FAILURE because a constructor
            // cannot use the ASSERT macros, which return a value-less result from the function.
            pid = -1;
            return;
        }
        // The socket file appears when the scheduler binds its address, so its presence is the
        // sign to go on. After 5 seconds the wait ends and the error log goes into the failure
        // text.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!fs::exists(socket) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(fs::exists(socket)) << "cupsd did not start listening:\n"
                                        << FileBytes(root / "error_log");
    }

    ~PrivateCups() {
        // The wait below ends before the members are destroyed, so the scheduler is gone while its
        // directory still stands. The guard matters: kill with -1 would signal every process the
        // user may signal.
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }

    // Waits until the captured bytes are as long as expected (the job ended).
    std::string CapturedJob(size_t expectedSize) const {
        // The size counts all jobs so far, since the backend adds to one file: a test that expects
        // a second job passes the sum of both. When 5 seconds pass, whatever is there is returned,
        // and the caller's comparison shows the difference.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            std::error_code error;
            // For a file that does not exist yet file_size gives the largest possible number,
            // which passes the size test; the check of error, made after the call, keeps the loop
            // waiting.
            if (fs::file_size(captured, error) >= expectedSize && !error) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return FileBytes(captured);
    }

    // Options that run the viewer with this scheduler as its CUPS server.
    e2e::Options ViewerOptions(const e2e::BoundViewer& viewer) const {
        e2e::Options options = viewer.Options();
        // The CUPS client programs read CUPS_SERVER, and a value that is a path names a local
        // socket. The viewer passes the setting on to them by its environment.
        options.environment.push_back({"CUPS_SERVER", socket});
        return options;
    }

    test::ScratchDirectory directory;
    std::string socket;
    fs::path captured;
    pid_t pid = -1;
};

TEST(OutputEndToEnd, PrintSendsOneRawJobToTheDefaultCupsQueue) {
    PrivateCups cups;
    e2e::BoundViewer viewer(TwoLines());
    e2e::Session quire(cups.ViewerOptions(viewer));
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();
    PrintWithDefaults(quire);
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();
    // The key hints return before the scheduler has necessarily run the backend, so the comparison
    // goes through the waiting CapturedJob and not straight to the file.
    EXPECT_EQ(cups.CapturedJob(TwoLinesJob().size()), TwoLinesJob());
    quire.Send("q");
    EXPECT_EQ(quire.WaitForExit(), 0);
}

TEST(OutputEndToEnd, PausingMakesEachPageAJobThatIsOnTheQueueBeforeTheQuestion) {
    // One job for the whole command left the queue's job at 0 bytes while the
    // question waited: the sheet to be fed never came.
    std::vector<std::string> lines;
    for (int n = 1; n <= 60; ++n) lines.push_back("line " + std::to_string(n));
    encode::ManuscriptContent content = test::TextManuscript(lines);
    content.outputPermission = 1;
    PrivateCups cups;
    e2e::BoundViewer viewer(test::BuildAreas(content));
    e2e::Session quire(cups.ViewerOptions(viewer));
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();
    Answer(quire, "p", "<H>ewlett Packard");
    Answer(quire, "\r", "<W>hole manuscript");
    Answer(quire, "w", "Printing page length:");
    Answer(quire, "\r", "Pause after each page");
    Answer(quire, "y", "Use alternative line drawing");
    // The question must be on screen while the check of the first page below runs; the answer is
    // sent after it.
    Answer(quire, "\r", "Continue with next page");

    // The page number's line and five empty lines, 6 lines in all, open both pages.
    const auto header = [](int n) {
        return std::string(72, ' ') + std::to_string(n) + ".\r\n\r\n\r\n\r\n\r\n\r\n";
    };
    // The page length command stands before the first page and is not repeated for the second.
    std::string firstPage = "\033CB" + header(1);
    for (int n = 1; n <= 54; ++n) firstPage += "line " + std::to_string(n) + "\r\n";
    // The first page has 6 + 54 = 60 lines and ends with a form feed, where the last page is
    // filled up with empty lines instead.
    firstPage += "\f";
    EXPECT_EQ(cups.CapturedJob(firstPage.size()), firstPage) << "the first page, while the question waits";

    std::string secondPage = header(2);
    for (int n = 55; n <= 60; ++n) secondPage += "line " + std::to_string(n) + "\r\n";
    // The last page is filled to 66 lines: 6 of header, 6 of text and 54 empty ones.
    for (int i = 0; i < 54; ++i) secondPage += "\r\n";
    quire.Send("y");
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();
    EXPECT_EQ(cups.CapturedJob(firstPage.size() + secondPage.size()), firstPage + secondPage);
}

// A manuscript of every line the format holds, that may be printed and saved.
std::vector<uint8_t> FullManuscript() {
    std::vector<std::string> lines;
    // The length is what the tests of Esc, signals and stalls rest on: the output must still be
    // running when the key or signal arrives, and must be more than a pipe can hold.
    for (int n = 0; n < 16800; ++n) lines.push_back(test::PhraseLine(n));
    encode::ManuscriptContent content = test::TextManuscript(lines);
    content.outputPermission = 2;
    return test::BuildAreas(content);
}

TEST(OutputEndToEnd, EscDuringACupsJobFinishesTheJobWithWhatItWasSent) {
    e2e::BoundViewer viewer(FullManuscript());
    // This first run prints to a plain file without interruption and gives the complete job, the
    // measure for the one cut short below.
    const fs::path printer = viewer.directory / "whole.prn";
    PutFile(printer, "");
    e2e::Options options = viewer.Options();
    options.environment.push_back({"PRINTER", printer.string()});
    std::string whole;
    {
        e2e::Session quire(options);
        ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();
        PrintWithDefaults(quire);
        ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();
        whole = FileBytes(printer);
    }

    PrivateCups cups;
    e2e::Session quire(cups.ViewerOptions(viewer));
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();
    PrintWithDefaults(quire, "\r\x1b");  // Esc typed while the job runs
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();
    const std::string start = "\033CB" + std::string(72, ' ') + "1.\r\n";
    // Waiting for the length of the start is enough to get the entire job, because the backend
    // renames its file into place when the job is complete.
    const std::string job = cups.CapturedJob(start.size());
    EXPECT_EQ(job.substr(0, start.size()), start);
    // Shorter than the complete job shows that Esc took effect; equal to its beginning, checked
    // next, shows that nothing was added or lost in the part that was sent.
    EXPECT_LT(job.size(), whole.size());
    EXPECT_EQ(whole.substr(0, job.size()), job) << "what was sent, unchanged";
}

TEST(OutputEndToEnd, AStoppedQueueNoSchedulerAndASilentOneAreNotReady) {
    PrivateCups cups;
    e2e::BoundViewer viewer(TwoLines());
    // A scheduler that takes the connection but never answers.
    const std::string silentPath = cups.directory / "silent.sock";
    // The socket listens but accept is not called, so the kernel completes the connection from the
    // backlog and the client then waits for an answer that does not come.
    const int silent = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // At most one byte less than the array is copied, and the zeroed structure supplies the
    // terminator. A longer path would be cut short, so the scratch directory's path has to stay
    // short enough for a socket address.
    silentPath.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(silent, 4), 0);

    // An empty directory as the whole PATH makes the look-up of both programs fail while the
    // scheduler itself is running.
    const fs::path noPrograms = cups.directory / "no-programs";
    fs::create_directory(noPrograms);
    struct Case {
        const char* name;
        std::string server, printer, path = {};
    };
    const Case cases[] = {
        {"stopped queue", cups.socket, "stopped"},
        {"queue that rejects jobs", cups.socket, "rejecting"},
        {"queue that does not exist", cups.socket, "nosuchqueue"},
        {"a name that lpstat would read as an option", cups.socket, "-d"},
        {"no scheduler", (cups.directory / "nothing.sock"), ""},
        {"a scheduler that does not answer", silentPath, ""},
        {"no lp or lpstat on PATH", cups.socket, "", noPrograms.string()},
        {"no lp or lpstat on PATH, the queue named", cups.socket, "q", noPrograms.string()},
    };
    for (const Case& c : cases) {
        e2e::Options options = viewer.Options();
        options.environment.push_back({"CUPS_SERVER", c.server});
        // An empty printer leaves PRINTER unset by this case, so the default queue is the one
        // asked about.
        if (!c.printer.empty()) options.environment.push_back({"PRINTER", c.printer});
        if (!c.path.empty()) options.environment.push_back({"PATH", c.path});
        e2e::Session quire(options);
        ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << c.name << "\n" << quire.ScreenText();
        quire.Send("p");
        // The message comes straight after P, before any print question. The limit of 2.5 seconds
        // also applies to the silent scheduler, so the viewer must give up on it by itself within
        // that time.
        EXPECT_TRUE(quire.WaitForText("Printer not ready.  Press any key.", 2500)) << c.name << "\n"
                                                                                   << quire.ScreenText();
        EXPECT_NE(quire.Output().find('\a'), std::string::npos) << c.name << ": the bell";
        quire.Send("x");
        EXPECT_TRUE(quire.WaitFor(ShowsKeyHints)) << c.name;
        quire.Send("q");
        EXPECT_EQ(quire.WaitForExit(), 0) << c.name;
    }
    close(silent);
    // No case above may have let a job through; FileBytes gives this text for a file that was not
    // created.
    EXPECT_EQ(FileBytes(cups.captured), "(missing)");
}

TEST(OutputEndToEnd, APrinterPathIsAppendedToExactly) {
    e2e::BoundViewer viewer(TwoLines());
    const fs::path printer = viewer.directory / "printer.prn";
    // The earlier content ends in a form feed and must still stand in front of the job, which
    // shows that the file is added to and not replaced.
    PutFile(printer, "before\f");
    e2e::Options options = viewer.Options();
    options.environment.push_back({"PRINTER", printer.string()});
    e2e::Session quire(options);
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();
    PrintWithDefaults(quire);
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();
    EXPECT_EQ(FileBytes(printer), "before\f" + TwoLinesJob());
}

// The viewer on TwoLines in its own directory, waiting for keys.
struct FileSession {
    // The viewer member is declared before the session, because members are made in the order of
    // declaration and the session needs the viewer's options. They are destroyed the other way
    // round, the session first.
    FileSession() : viewer(TwoLines()), quire(viewer.Options()) {
        EXPECT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();
    }
    // T, the whole manuscript, and the name typed into the field.
    void SendTo(std::string_view name) {
        // Returns as soon as the name is sent. What follows depends on the name, so the caller
        // waits for the key hints, the overwrite question or an error.
        Answer(quire, "t", "<W>hole manuscript");
        Answer(quire, "w", "Filename to send to:");
        quire.Send(name);
        quire.Send("\r");
    }
    fs::path Path(const std::string& name) const { return viewer.directory / name; }

    e2e::BoundViewer viewer;
    e2e::Session quire;
};

// In a text file the highlight becomes angle brackets, lines end in a plain line feed, and two
// empty lines take the place of the printed page header.
const std::string TwoLinesFile = "\n\nFirst <bold> line\nsecond\n";

TEST(OutputEndToEnd, SendToFileWritesTheTextAndAsksBeforeOverwriting) {
    struct Case {
        const char* name;
        const char* answer;
        bool overwritten;
    };
    const Case cases[] = {
        {"y", "y", true},
        {"Enter", "\r", true},
        {"n", "n", false},
        {"Esc", "\x1b", false},
    };
    for (const Case& c : cases) {
        FileSession s;
        // The first save meets no file of the name, so it must come back without a question.
        s.SendTo("saved.txt");
        ASSERT_TRUE(s.quire.WaitFor(ShowsKeyHints)) << s.quire.ScreenText();
        EXPECT_EQ(FileBytes(s.Path("saved.txt")), TwoLinesFile);
        // Other content is put in its place because both saves produce the same text; without it a
        // refused overwrite would look like an accepted one.
        PutFile(s.Path("saved.txt"), "earlier");
        s.SendTo("saved.txt");
        ASSERT_TRUE(s.quire.WaitForText("File already exists, Overwrite? (Y/N) Y")) << c.name;
        s.quire.Send(c.answer);
        ASSERT_TRUE(s.quire.WaitFor(ShowsKeyHints)) << c.name << "\n" << s.quire.ScreenText();
        EXPECT_EQ(FileBytes(s.Path("saved.txt")), c.overwritten ? TwoLinesFile : "earlier") << c.name;
    }
}

TEST(OutputEndToEnd, SendToFileReportsWhatItCannotDo) {
    struct Case {
        const char* name;
        std::string typed, message;
        // True when something of the name is already there, so the overwrite question comes before
        // the error. The directory is asked about and then refused; the file in a missing
        // directory is refused at once.
        bool exists;
    };
    const Case cases[] = {
        {"a directory", "folder", "Cannot create folder.  Press any key.", true},
        {"a missing directory", "missing/x.txt", "Cannot create missing/x.txt.  Press any key.", false},
        {"a full device", "/dev/full", "File write error.  Press any key.", true},
    };
    for (const Case& c : cases) {
        FileSession s;
        fs::create_directory(s.Path("folder"));
        s.SendTo(c.typed);
        // The empty keys type nothing and just wait for the question; the comma keeps both steps
        // under the one condition.
        if (c.exists) Answer(s.quire, "", "Overwrite?"), s.quire.Send("y");
        EXPECT_TRUE(s.quire.WaitForText(c.message)) << c.name << "\n" << s.quire.ScreenText();
        s.quire.Send("x");
        EXPECT_TRUE(s.quire.WaitFor(ShowsKeyHints)) << c.name;
    }
}

TEST(OutputEndToEnd, EscDuringALongWriteKeepsTheEarlierFile) {
    e2e::BoundViewer viewer(FullManuscript());
    const fs::path file = viewer.directory / "long.txt";
    PutFile(file, "the earlier file");
    e2e::Session quire(viewer.Options());
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();
    Answer(quire, "t", "<W>hole manuscript");
    Answer(quire, "w", "Filename to send to:");
    Answer(quire, "long.txt\r", "Overwrite?");
    // Both keys go in one Send, so Esc is waiting in the input before the long write can finish.
    quire.Send("y\x1b");  // Esc typed while the text is being written
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();
    EXPECT_EQ(FileBytes(file), "the earlier file");
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(viewer.directory.path))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names.size(), 2u) << "the viewer and the earlier file, no temporary";
}

// The names in the directory, sorted.
std::vector<std::string> NamesIn(const fs::path& directory) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted to let two lists be
    // compared directly.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(OutputEndToEnd, ATerminationSignalDuringALongWriteLeavesNoTemporaryAndTheEarlierFile) {
    // The handler ended the viewer at once and left the temporary behind.
    e2e::BoundViewer viewer(FullManuscript());
    const fs::path file = viewer.directory / "long.txt";
    // The earlier file is written before the names are taken, so the list includes it and can be
    // compared as it stands after each signal.
    const std::vector<std::string> namesBefore = [&] {
        PutFile(file, "the earlier file");
        return NamesIn(viewer.directory.path);
    }();
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        e2e::Session quire(viewer.Options());
        ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();
        Answer(quire, "t", "<W>hole manuscript");
        Answer(quire, "w", "Filename to send to:");
        Answer(quire, "long.txt\r", "Overwrite?");
        const int watch = inotify_init1(IN_CLOEXEC);
        // The watch is set after the overwrite question and before the answer, so the first
        // creation it reports belongs to this write. If inotify_init1 failed, its -1 makes this
        // call fail as well, and the one check covers both.
        ASSERT_GE(inotify_add_watch(watch, viewer.directory.path.c_str(), IN_CREATE), 0);
        quire.Send("y");
        // Waiting for the new file is what places the signal inside the write: before it there
        // would be no temporary to clean up.
        const std::string created = e2e::NextCreated(watch);
        kill(quire.Pid(), signal);  // while the text is being written
        close(watch);
        EXPECT_TRUE(created.starts_with(".quire-")) << signal << ": " << created;
        // The exit code follows the shell's convention of 128 plus the signal, for example 143 for
        // SIGTERM, which is 15.
        EXPECT_EQ(quire.WaitForExit(), 128 + signal) << signal;
        EXPECT_EQ(FileBytes(file), "the earlier file") << signal;
        EXPECT_EQ(NamesIn(viewer.directory.path), namesBefore) << signal << ": no temporary left";
    }
}

TEST(OutputEndToEnd, ANameWithAnAccentCreatesTheUtf8NamedFile) {
    FileSession s;
    // Bells are compared as a difference, so one that rang before the name was typed does not
    // count.
    const size_t bellsBefore = std::count(s.quire.Output().begin(), s.quire.Output().end(), '\a');
    // The euro sign has no code page 437 form: it is dropped with the bell.
    s.SendTo("r" + e2e::Utf8(U'\u00E9') + "sum" + e2e::Utf8(U'\u20AC') + e2e::Utf8(U'\u00E9') + ".txt");
    ASSERT_TRUE(s.quire.WaitFor(ShowsKeyHints)) << s.quire.ScreenText();
    // The accented letter typed after the euro sign is in the name too: the dropped character does
    // not end the input.
    EXPECT_EQ(FileBytes(s.Path("r\xC3\xA9sum\xC3\xA9.txt")), TwoLinesFile);
    EXPECT_EQ(std::count(s.quire.Output().begin(), s.quire.Output().end(), '\a'), bellsBefore + 1);
}

// The bytes the process has written so far, by /proc.
long long BytesWritten(pid_t pid) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    // The file is a list of names and numbers, read pair by pair. The value wchar counts bytes
    // that write calls have taken on any descriptor, so a write that is blocked adds nothing,
    // while drawing on the terminal does count. The result is -1 when the file cannot be read or
    // has no such entry.
    for (std::string name; io >> name;) {
        long long value = 0;
        io >> value;
        if (name == "wchar:") return value;
    }
    return -1;
}

// Waits up to 5 s until the process has written for a while and then writes
// nothing for 300 ms: its output has stalled. False when it never did.
bool WaitUntilStalled(pid_t pid) {
    long long last = -1;
    int quiet = 0;
    // At most 100 looks 50 ms apart give the 5 seconds, and six equal readings in a row give the
    // 300 ms. With readings 900, 4096 and then 4096 six more times, quiet is 0, 0 and then 1 to 6,
    // and the loop ends after eight looks. One changed reading starts the count again.
    for (int look = 0; look < 100 && quiet < 6; ++look) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const long long now = BytesWritten(pid);
        quiet = now == last ? quiet + 1 : 0;
        last = now;
    }
    return quiet >= 6;
}

// A FIFO with a reader that opened it and never reads: what is written to it
// stops once the pipe is full.
struct StalledReader {
    explicit StalledReader(const fs::path& at) : path(at) {
        mkfifo(path.c_str(), 0600);
        // O_NONBLOCK lets the open return although nobody writes yet; without it the test would
        // wait here for a writer. O_CLOEXEC keeps the read end out of the viewer started later.
        reader = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    // The read end has to stay open as long as the viewer writes: once the last reader is gone a
    // writer gets SIGPIPE or an error, not a stall.
    ~StalledReader() { close(reader); }
    fs::path path;
    int reader;
};

TEST(OutputEndToEnd, EscEndsASendToFileOrAPrintJobWhoseReaderStoppedReading) {
    // The viewer hung in write(2): Esc and q did nothing.
    e2e::BoundViewer viewer(FullManuscript());
    for (const bool printing : {false, true}) {
        const StalledReader fifo(viewer.directory / (printing ? "printer.fifo" : "file.fifo"));
        ASSERT_GE(fifo.reader, 0);
        e2e::Options options = viewer.Options();
        if (printing) options.environment.push_back({"PRINTER", fifo.path.string()});
        e2e::Session quire(options);
        ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();
        if (printing) {
            PrintWithDefaults(quire);
        } else {
            Answer(quire, "t", "<W>hole manuscript");
            Answer(quire, "w", "Filename to send to:");
            // The FIFO already exists under this name, so the overwrite question comes first, as
            // for an ordinary file.
            Answer(quire, "file.fifo\r", "Overwrite?");
            quire.Send("y");
        }
        // Esc is sent only after the output has come to rest, so it reaches a viewer whose reader
        // takes nothing more.
        ASSERT_TRUE(WaitUntilStalled(quire.Pid())) << printing;
        quire.Send("\x1b");
        EXPECT_TRUE(quire.WaitFor(ShowsKeyHints, 2000)) << printing << "\n" << quire.ScreenText();
        quire.Send("q");
        EXPECT_EQ(quire.WaitForExit(), 0) << printing;
    }
}

// The process ids of the process's children.
std::vector<pid_t> Children(pid_t pid) {
    // The task with the process's own id is its main thread, so the list holds the children
    // started by that thread. A process that is gone gives an empty list.
    std::ifstream list("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    std::vector<pid_t> children;
    for (pid_t child; list >> child;) children.push_back(child);
    return children;
}

// What the process's descriptors lead to, as /proc shows them ("pipe:[N]").
std::vector<std::string> DescriptorTargets(pid_t pid) {
    std::vector<std::string> targets;
    // With the error code a process that has ended gives an empty list, and a descriptor closed
    // between listing and reading gives an empty string, in place of an exception.
    std::error_code error;
    for (const fs::directory_entry& entry :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error))
        targets.push_back(fs::read_symlink(entry.path(), error).string());
    return targets;
}

// Starts printing the whole manuscript with the defaults, stops the job's lp
// and waits until the viewer's writes into it have stalled. lp's process id,
// or 0 (the test failed) when there was none.
pid_t PrintIntoStoppedLp(e2e::Session& quire) {
    PrintWithDefaults(quire);
    pid_t lp = 0;
    // Up to 400 looks 5 ms apart, about 2 seconds, and short pauses so that lp is caught while the
    // job is still long from done.
    for (int look = 0; look < 400 && lp == 0; ++look) {
        // The arguments in cmdline are separated by zero bytes, so "lp" with its zero matches that
        // program and not lpstat, nor a child that still shows the viewer's command line. The
        // string is built with + because a plain literal would be cut at the zero.
        for (pid_t child : Children(quire.Pid()))
            if (FileBytes("/proc/" + std::to_string(child) + "/cmdline").starts_with("lp"s + '\0'))
                lp = child;  // lp itself: started, its input in place
        if (lp == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // ASSERT cannot be used in a function that returns a value, so the failure is recorded here
    // and the callers stop on the 0.
    EXPECT_NE(lp, 0) << "lp was started";
    if (lp == 0) return 0;
    // A stopped lp keeps its end of the pipe open but reads nothing, so the pipe fills and the
    // viewer's writes come to a halt.
    kill(lp, SIGSTOP);
    EXPECT_TRUE(WaitUntilStalled(quire.Pid()));
    return lp;
}

TEST(OutputEndToEnd, EscEndsAJobWhoseLpTakesNothingWithWhatWasSent) {
    e2e::BoundViewer viewer(FullManuscript());
    PrivateCups cups;
    e2e::Session quire(cups.ViewerOptions(viewer));
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();
    const pid_t lp = PrintIntoStoppedLp(quire);
    ASSERT_NE(lp, 0);
    // Both ends of a pipe show the same "pipe:[N]", so the name of lp's standard input also
    // identifies the viewer's writing end.
    const std::string pipe = fs::read_symlink("/proc/" + std::to_string(lp) + "/fd/0").string();
    ASSERT_TRUE(pipe.starts_with("pipe:")) << pipe;
    quire.Send("\x1b");
    bool letGo = false;
    // Looks for up to 2 seconds, 100 times 20 ms, with lp still stopped, so the viewer has to
    // close its end without any help from lp.
    for (int look = 0; look < 100 && !letGo; ++look) {
        const std::vector<std::string> targets = DescriptorTargets(quire.Pid());
        letGo = std::find(targets.begin(), targets.end(), pipe) == targets.end();
        if (!letGo) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Continued whether or not the pipe was closed, since lp has to run again to read what is left
    // in it, meet the end of the input and hand over the job.
    kill(lp, SIGCONT);
    EXPECT_TRUE(letGo) << "the job's input closed at Esc while lp took nothing";
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();
    const std::string start = "\033CB" + std::string(72, ' ') + "1.\r\n";
    const std::string job = cups.CapturedJob(start.size());
    EXPECT_EQ(job.substr(0, start.size()), start) << "the job with what it was sent";
}

TEST(OutputEndToEnd, AnLpThatFailsEndsTheJobWithTheBell) {
    e2e::BoundViewer viewer(FullManuscript());
    PrivateCups cups;
    e2e::Session quire(cups.ViewerOptions(viewer));
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();
    const size_t bellsBefore = std::count(quire.Output().begin(), quire.Output().end(), '\a');
    const pid_t lp = PrintIntoStoppedLp(quire);
    ASSERT_NE(lp, 0);
    // SIGKILL also ends a stopped process, so lp dies with the job half taken and the viewer has
    // to notice it from its blocked output.
    kill(lp, SIGKILL);
    EXPECT_TRUE(quire.WaitForText("Printer not ready.  Press any key.")) << quire.ScreenText();
    EXPECT_EQ(std::count(quire.Output().begin(), quire.Output().end(), '\a'), bellsBefore + 1);
    quire.Send("x");
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();
    quire.Send("q");
    EXPECT_EQ(quire.WaitForExit(), 0);
}

TEST(OutputEndToEnd, AFileOverTheSizeLimitIsAWriteErrorThatKeepsTheEarlierFile) {
    // SIGXFSZ ended the viewer and left its temporary behind.
    e2e::BoundViewer viewer(FullManuscript());
    const fs::path file = viewer.directory / "long.txt";
    PutFile(file, "the earlier file");
    const std::vector<std::string> namesBefore = NamesIn(viewer.directory.path);
    e2e::Options options = viewer.Options();
    options.program = "/bin/sh";
    // The shell gets the viewer's path as $0 and replaces itself with it by exec, so the session's
    // process is the viewer and its exit code arrives unchanged. The limit is inherited; sh counts
    // it in blocks of 512 bytes, so 4 allows 2048, far less than the manuscript's text.
    options.arguments = {"-c", "ulimit -f 4 && exec \"$0\"", viewer.program};
    e2e::Session quire(options);
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();
    Answer(quire, "t", "<W>hole manuscript");
    Answer(quire, "w", "Filename to send to:");
    Answer(quire, "long.txt\r", "Overwrite?");
    quire.Send("y");
    // Past the limit a write raises SIGXFSZ, and it fails with an error only in a process that the
    // signal does not end, so this message shows that the viewer outlived it.
    EXPECT_TRUE(quire.WaitForText("File write error.  Press any key.")) << quire.ScreenText();
    EXPECT_EQ(FileBytes(file), "the earlier file");
    EXPECT_EQ(NamesIn(viewer.directory.path), namesBefore) << "no temporary left";
    quire.Send("x");
    ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << quire.ScreenText();
    quire.Send("q");
    EXPECT_EQ(quire.WaitForExit(), 0);
}

TEST(OutputEndToEnd, TheRunningViewerIsNoFileToSendTo) {
    // It became a text file of mode 0755, and its manuscript was gone.
    FileSession s;
    const std::string name = fs::path(s.viewer.program).filename().string();
    const std::string before = FileBytes(s.viewer.program);
    // Two ways to the same program: its own name in the directory and the link /proc/self/exe,
    // which the viewer resolves to itself. Both exist, so the overwrite question is asked before
    // the refusal.
    for (const std::string& typed : {name, std::string("/proc/self/exe")}) {
        s.SendTo(typed);
        Answer(s.quire, "", "Overwrite?");
        s.quire.Send("y");
        EXPECT_TRUE(s.quire.WaitForText("Cannot create " + typed + ".  Press any key."))
            << s.quire.ScreenText();
        s.quire.Send("x");
        ASSERT_TRUE(s.quire.WaitFor(ShowsKeyHints)) << s.quire.ScreenText();
    }
    // Compared inside EXPECT_TRUE so that a difference does not print the entire program into the
    // test's output.
    EXPECT_TRUE(FileBytes(s.viewer.program) == before) << "the viewer unchanged";
}

TEST(OutputEndToEnd, SentTextIsUtf8InAUtf8LocaleAndCodePage437Otherwise) {
    // cat showed "Z\uFFFDrich": the bytes were code page 437 in a UTF-8 locale.
    encode::ManuscriptContent content = test::TextManuscript({"Z\x81rich \xC4\xC4 \x01"});
    content.outputPermission = 2;
    e2e::BoundViewer viewer(test::BuildAreas(content));
    // In the UTF-8 locale the special bytes are translated, \x81 to U+00FC for example; in the C
    // locale the same text leaves byte for byte.
    const std::pair<const char*, std::string> cases[] = {
        {"C.UTF-8", "\n\nZ\u00FCrich \u2500\u2500 \u263A\n"},
        {"C", "\n\nZ\x81rich \xC4\xC4 \x01\n"},
    };
    for (const auto& [lang, bytes] : cases) {
        e2e::Options options = viewer.Options();
        options.lang = lang;
        e2e::Session quire(options);
        ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << lang << "\n" << quire.ScreenText();
        // The file from the round before would bring up the overwrite question, which this test
        // does not answer. In the first round there is nothing to remove, and that is no error.
        fs::remove(viewer.directory / "saved.txt");
        Answer(quire, "t", "<W>hole manuscript");
        Answer(quire, "w", "Filename to send to:");
        quire.Send("saved.txt\r");
        ASSERT_TRUE(quire.WaitFor(ShowsKeyHints)) << lang << "\n" << quire.ScreenText();
        EXPECT_EQ(FileBytes(viewer.directory / "saved.txt"), bytes) << lang;
    }
}

}  // namespace
}  // namespace quire
