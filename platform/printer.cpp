// The printer channel: a device or file named by PRINTER, or a raw CUPS job
// through lp(1) fed by a pipe, with lpstat(1) telling which destination it is
// and whether it is ready. Both are the reader's own CUPS client programs,
// found along PATH and started in the C locale, so that their answers read
// the same on every system and the viewer needs no CUPS library; the server
// is the one CUPS_SERVER or the client configuration names, as for every CUPS
// client. Shared by both backends: it needs no terminal.
#include "platform/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/program_start.h"

extern char** environ;

namespace quire::platform {

namespace {

using Clock = std::chrono::steady_clock;

// lpstat is given up after this, so that a server that does not answer is not
// ready within 2 s. lp may take longer to finish a job: a busy server still
// takes it.
constexpr auto ReadyWithin = std::chrono::milliseconds(1800);
constexpr auto JobEndWithin = std::chrono::seconds(10);
constexpr int ChildLookMs = 10;            // between two looks whether a client has ended
constexpr size_t AnswerLimit = 64 * 1024;  // of lpstat's answer, more than two lines need

// The printer found by PrinterReady and the job on it.
struct PrinterChannel {
    int fd = -1;              // a PRINTER path, or the pipe into lp
    std::string destination;  // the CUPS destination; empty for a path
    std::string lp;           // where lp was found
    pid_t job = 0;            // the lp of the job while it runs
};
PrinterChannel Printer;

// The viewer's environment in the C locale.
std::vector<std::string> ClientEnvironment() {
    std::vector<std::string> variables{"LC_ALL=C"};
    for (char** variable = environ; *variable != nullptr; ++variable)
        if (!std::string_view(*variable).starts_with("LC_ALL=")) variables.emplace_back(*variable);
    return variables;
}

// The strings as exec takes them: pointers ended by a null pointer.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& text : strings) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Starts a client with pipeEnd as its standard input or output (stream) and
// /dev/null as its other standard streams, every signal at its default and
// none blocked. Its process id, or 0 when it could not be started.
pid_t StartClient(const std::string& path, std::vector<std::string> arguments, int stream, int pipeEnd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int other : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        if (other != stream)
            posix_spawn_file_actions_addopen(&actions, other, "/dev/null",
                                             other == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnd, stream);
    posix_spawnattr_t attributes;
    InitChildAttributes(attributes);
    std::vector<std::string> environment = ClientEnvironment();
    pid_t child = 0;
    const int error = posix_spawn(&child, path.c_str(), &actions, &attributes, Pointers(arguments).data(),
                                  Pointers(environment).data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? child : 0;
}

// Waits for the client to end, at most until the deadline, then ends it.
// True when it ended of itself with exit status 0.
bool ClientSucceeded(pid_t child, Clock::time_point deadline) {
    int status = 0;
    for (;;) {
        const pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (ended < 0 && errno != EINTR) return false;
        if (Clock::now() >= deadline) {
            kill(child, SIGKILL);
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            return false;
        }
        poll(nullptr, 0, ChildLookMs);
    }
}

// Milliseconds left until the deadline, 0 when it has passed.
int MillisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return std::max(0, static_cast<int>(left.count()));
}

// What the pipe gives until its end or the deadline, at most AnswerLimit bytes.
std::string ReadUntil(int fd, Clock::time_point deadline) {
    std::string answer;
    pollfd ready{fd, POLLIN, 0};
    while (answer.size() < AnswerLimit && poll(&ready, 1, MillisecondsUntil(deadline)) > 0) {
        char bytes[4096];
        const ssize_t count = read(fd, bytes, sizeof bytes);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        answer.append(bytes, static_cast<size_t>(count));
    }
    return answer;
}

// lpstat's answer to the arguments; nothing when it could not be started,
// failed, or did not end by the deadline.
std::optional<std::string> AskLpstat(const std::string& lpstat, std::vector<std::string> arguments,
                                     Clock::time_point deadline) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
    const pid_t child = StartClient(lpstat, std::move(arguments), STDOUT_FILENO, ends[1]);
    close(ends[1]);
    const std::string answer = child != 0 ? ReadUntil(ends[0], deadline) : std::string();
    close(ends[0]);
    if (child == 0 || !ClientSucceeded(child, deadline)) return std::nullopt;
    return answer;
}

// The rest of the first line of the answer that begins with start, or
// nothing when no line does.
std::optional<std::string_view> LineAfter(std::string_view answer, std::string_view start) {
    while (!answer.empty()) {
        const size_t end = answer.find('\n');
        const std::string_view line = answer.substr(0, end);
        if (line.starts_with(start)) return line.substr(start.size());
        answer = end == std::string_view::npos ? std::string_view{} : answer.substr(end + 1);
    }
    return std::nullopt;
}

// A device or file: ready when it opens for writing. It is not created, and
// the open does not wait (a FIFO nobody reads is not ready).
bool OpenPrinterPath(const char* path) {
    Printer.fd = OpenWithoutWaiting(path, O_APPEND);
    return Printer.fd >= 0;
}

// The destination named, or else the one lp(1) would use (LPDEST, lpoptions,
// the server's default): ready when lp is there and lpstat says that the
// destination is enabled and accepting requests. The names go to the clients
// joined to their options, so that no name can be read as an option.
bool FindCupsDestination(std::string destination) {
    const FoundProgram lpstat = FindProgram("lpstat"), lp = FindProgram("lp");
    if (lpstat.path.empty() || lp.path.empty()) return false;
    const Clock::time_point deadline = Clock::now() + ReadyWithin;
    if (destination.empty()) {
        const std::optional<std::string> answer = AskLpstat(lpstat.path, {"lpstat", "-d"}, deadline);
        if (!answer) return false;
        destination = LineAfter(*answer, "system default destination: ").value_or("");
        if (destination.empty()) return false;
    }
    const std::string queue = destination.substr(0, destination.find('/'));  // without an instance
    const std::optional<std::string> state =
        AskLpstat(lpstat.path, {"lpstat", "-p" + queue, "-a" + queue}, deadline);
    if (!state) return false;
    const std::optional<std::string_view> printer = LineAfter(*state, "printer " + queue + " ");
    if (!printer || printer->find("enabled since") == std::string_view::npos ||
        !LineAfter(*state, queue + " accepting requests"))
        return false;
    Printer.destination = destination;
    Printer.lp = lp.path;
    return true;
}

}  // namespace

// A PRINTER value beginning with "/" is a path; any other names the CUPS
// destination, and without one lpstat tells the default.
bool PrinterReady() {
    ClosePrinter();
    const char* named = std::getenv("PRINTER");
    const bool ready = named != nullptr && named[0] == '/' ? OpenPrinterPath(named)
                                                           : FindCupsDestination(named ? named : "");
    if (!ready) ClosePrinter();
    return ready;
}

// A path needs no job; CUPS gets one raw job from lp, its input the pipe,
// which is written without blocking.
bool StartPrintJob(std::string_view title) {
    if (Printer.destination.empty()) return Printer.fd >= 0;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return false;
    Printer.job =
        StartClient(Printer.lp, {"lp", "-o", "raw", "-d" + Printer.destination, "-t" + std::string(title)},
                    STDIN_FILENO, ends[0]);
    close(ends[0]);
    if (Printer.job == 0) {
        close(ends[1]);
        return false;
    }
    fcntl(ends[1], F_SETFL, O_NONBLOCK);
    Printer.fd = ends[1];
    return true;
}

// Straight to the path, or into lp.
WriteEnd WritePrinter(std::string_view bytes, StopTest stopWanted) {
    if (Printer.fd < 0) return WriteEnd::Failed;
    return WriteUnlessStopped(Printer.fd, bytes, stopWanted);
}

// The end of lp's input ends the document; lp then ends when the server has
// the whole job.
bool EndPrintJob() {
    if (Printer.job == 0) return true;
    close(Printer.fd);
    Printer.fd = -1;
    const bool printed = ClientSucceeded(Printer.job, Clock::now() + JobEndWithin);
    Printer.job = 0;
    return printed;
}

// The job ended, the path closed, and the printer forgotten.
bool ClosePrinter() {
    bool finished = EndPrintJob();
    if (Printer.fd >= 0 && close(Printer.fd) != 0) finished = false;
    Printer = {};
    return finished;
}

}  // namespace quire::platform
