// The viewer of --view, held in an anonymous memory file and started from it
// with fexecve: it has no name in any directory, so no other user can replace
// it before it starts, and nothing is left behind however the run ends.
#include "tools/quire-bind/view.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

extern char** environ;

namespace quire::bind {

namespace {

// The viewer while it runs, for the signal handler.
struct ViewerRun {
    volatile sig_atomic_t pid = 0;
};

ViewerRun Running;

// The longest name a memory file takes, without its terminating NUL.
constexpr size_t MemoryFileNameCapacity = 249;

// The viewer's own name: the source's base name ("quire" for standard input).
std::string ViewerName(const std::string& source) {
    const std::string base = source.substr(source.find_last_of('/') + 1);
    return source == "-" || base.empty() ? "quire" : base;
}

// Writes all the bytes; false with errno set when a write fails.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

// A memory file that holds the program and is closed when a program starts;
// -1 with error when none can be made.
int ProgramInMemory(std::string_view program, const std::string& name, std::string& error) {
    const int fd = memfd_create(name.substr(0, MemoryFileNameCapacity).c_str(), MFD_CLOEXEC);
    if (fd >= 0 && WriteAll(fd, program)) return fd;
    error = std::string("cannot hold the viewer in memory: ") + std::strerror(errno);
    if (fd >= 0) close(fd);
    return -1;
}

// The child's standard input and output: the controlling terminal where
// quire-bind's own are not a terminal (a source piped in), else as they are.
void UseTerminal() {
    if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) return;
    const int terminal = open("/dev/tty", O_RDWR | O_NOCTTY);
    if (terminal < 0) return;  // no terminal at all: the viewer says so itself
    for (int fd : {STDIN_FILENO, STDOUT_FILENO})
        if (!isatty(fd)) dup2(terminal, fd);
    close(terminal);
}

// In the child: the terminal, the default interrupt and quit, and the viewer
// started from its memory file. Only when that fails is its errno sent back
// through the report pipe (closed by a start that succeeds).
[[noreturn]] void StartInChild(int program, char** argv, int report) {
    UseTerminal();
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigaction(SIGINT, &standard, nullptr);
    sigaction(SIGQUIT, &standard, nullptr);
    fexecve(program, argv, environ);
    const int failure = errno;
    while (write(report, &failure, sizeof failure) < 0 && errno == EINTR) {
    }
    _exit(127);
}

// The errno a child sent before it ended, or 0 when the viewer started.
int StartFailure(int report) {
    int failure = 0;
    ssize_t got;
    while ((got = read(report, &failure, sizeof failure)) < 0 && errno == EINTR) {
    }
    return got == sizeof failure ? failure : 0;
}

// Waits for the child; its exit status, or 128 + the signal that ended it.
int WaitForViewer(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The fault of a viewer that did not start.
std::string StartFault(int failure) {
    std::string error = std::string("cannot start the viewer from memory: ") + std::strerror(failure);
    // The usual cause: a system set to let no program run from a memory file.
    if (failure == EACCES || failure == EPERM) error += "; this system may let no program run from memory";
    return error;
}

}  // namespace

// Holds, starts and waits for the viewer. While it runs it owns the terminal:
// quire-bind ignores the terminal's interrupt and quit, as system(3) does, and
// the viewer gets them with their default actions.
bool RunViewerFromMemory(std::string_view program, const std::string& source, const std::string& scheme,
                         int& exitCode, std::string& error) {
    std::string name = ViewerName(source);
    const int memory = ProgramInMemory(program, name, error);
    if (memory < 0) return false;
    std::vector<char*> argv{name.data()};
    if (!scheme.empty()) argv.push_back(const_cast<char*>(scheme.c_str()));
    argv.push_back(nullptr);
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        error = std::string("cannot start the viewer: ") + std::strerror(errno);
        close(memory);
        return false;
    }
    struct sigaction ignore {
    }, interrupt{}, quit{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGINT, &ignore, &interrupt);
    sigaction(SIGQUIT, &ignore, &quit);
    const pid_t pid = fork();
    if (pid == 0) StartInChild(memory, argv.data(), report[1]);
    const int forkFailure = errno;
    close(report[1]);
    close(memory);
    if (pid > 0) Running.pid = pid;
    const int failure = pid < 0 ? forkFailure : StartFailure(report[0]);
    close(report[0]);
    if (pid > 0) exitCode = WaitForViewer(pid);
    Running.pid = 0;
    sigaction(SIGINT, &interrupt, nullptr);
    sigaction(SIGQUIT, &quit, nullptr);
    if (failure != 0) error = StartFault(failure);
    return failure == 0;
}

// Sends the signal on to the running viewer.
bool ForwardToViewer(int sig) {
    if (Running.pid <= 0) return false;
    kill(Running.pid, sig);
    return true;
}

}  // namespace quire::bind
