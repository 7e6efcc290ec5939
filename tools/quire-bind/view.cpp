// The temporary viewer of --view. It is created by mkstemp (so no other user
// can have named or replaced it), made executable for its owner only, started
// with posix_spawn, and unlinked as soon as posix_spawn has returned: the
// running viewer keeps its inode, and no file outlives quire-bind.
#include "tools/quire-bind/view.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "manuscript/encode.h"

extern char** environ;

namespace quire::bind {

namespace {

// The viewer while it runs, for the signal handler.
struct ViewerRun {
    volatile sig_atomic_t pid = 0;
};

ViewerRun Running;

// The directory for temporary files: $TMPDIR, or /tmp.
std::string TemporaryDirectory() {
    const char* directory = std::getenv("TMPDIR");
    return directory != nullptr && *directory != '\0' ? directory : "/tmp";
}

// Writes the program into a new private temporary file; its path, or empty with error.
std::string WriteTemporaryViewer(std::string_view program, std::string& error) {
    std::string path = TemporaryDirectory() + "/quire-view.XXXXXX";
    return encode::WriteTemporaryFile(path, program, 0700, error) ? path : std::string();
}

// The child's standard input and output: the controlling terminal where
// quire-bind's own are not a terminal (a source piped in), else as they are.
void UseTerminal(posix_spawn_file_actions_t& actions) {
    const int terminal = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0) return;  // no terminal at all: the viewer says so itself
    close(terminal);
    for (int fd : {STDIN_FILENO, STDOUT_FILENO})
        if (!isatty(fd)) posix_spawn_file_actions_addopen(&actions, fd, "/dev/tty", O_RDWR, 0);
}

}  // namespace

// Writes, starts, unlinks and waits for the temporary viewer.
bool RunTemporaryViewer(std::string_view program, const std::string& scheme, int& exitCode,
                        std::string& error) {
    const std::string path = WriteTemporaryViewer(program, error);
    if (path.empty()) return false;
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    if (!scheme.empty()) argv.push_back(const_cast<char*>(scheme.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    UseTerminal(actions);
    // While the viewer runs it owns the terminal: quire-bind ignores the
    // terminal's interrupt and quit, as system(3) does, and the viewer gets
    // them with their default actions.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t standard;
    sigemptyset(&standard);
    sigaddset(&standard, SIGINT);
    sigaddset(&standard, SIGQUIT);
    posix_spawnattr_setsigdefault(&attributes, &standard);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    struct sigaction ignore {
    }, interrupt{}, quit{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGINT, &ignore, &interrupt);
    sigaction(SIGQUIT, &ignore, &quit);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), environ);
    if (failed == 0) Running.pid = pid;
    encode::DiscardTemporaryFile();
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    int status = 0;
    if (failed == 0) {
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        Running.pid = 0;
    }
    sigaction(SIGINT, &interrupt, nullptr);
    sigaction(SIGQUIT, &quit, nullptr);
    if (failed != 0) {
        const std::string directory = TemporaryDirectory();
        error = "cannot start the viewer written to " + directory + ": " + std::strerror(failed);
        // The usual cause: a temporary directory on a file system mounted noexec.
        if (failed == EACCES || failed == EPERM)
            error += "; " + directory + " may not let programs run: name another directory in TMPDIR";
        return false;
    }
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
}

// Sends the signal on to the running viewer.
bool ForwardToViewer(int sig) {
    if (Running.pid <= 0) return false;
    kill(Running.pid, sig);
    return true;
}

}  // namespace quire::bind
