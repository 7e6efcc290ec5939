// Other programs, for both backends: a name looked up along PATH as execvp
// would but never in the current directory unless PATH names it, and the child
// started with posix_spawn and waited for, as system(3) does without a shell.
#include "platform/program_start.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "platform/process.h"

extern char** environ;

namespace quire::platform {

namespace {

// Whether path is a program that can be run: 0, ENOENT when nothing is there
// (or a directory is), EACCES when the file may not be run.
int ProgramAt(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return errno == EACCES ? EACCES : ENOENT;
    if (S_ISDIR(status.st_mode)) return ENOENT;
    if (!S_ISREG(status.st_mode)) return EACCES;
    return faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0 ? 0 : EACCES;
}

// The directories PATH names, in order; without PATH, the system's default
// ones. An empty entry names no directory here: it does not stand for the
// current one.
std::vector<std::string> PathDirectories() {
    const char* path = std::getenv("PATH");
    std::string list;
    if (path != nullptr) {
        list = path;
    } else if (const size_t size = confstr(_CS_PATH, nullptr, 0); size > 0) {
        list.resize(size);
        confstr(_CS_PATH, list.data(), size);
        list.pop_back();  // the terminating NUL
    }
    std::vector<std::string> directories;
    size_t start = 0;
    for (size_t end; start <= list.size(); start = end + 1) {
        end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        if (end > start) directories.push_back(list.substr(start, end - start));
    }
    return directories;
}

// Gives the signal the disposition (SIG_IGN or SIG_DFL); returns the one it had.
struct sigaction SetDisposition(int signal, void (*disposition)(int)) {
    struct sigaction action {
    }, previous{};
    action.sa_handler = disposition;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, &previous);
    return previous;
}

// Gives the terminal back to the process group that had it in the
// foreground before the child: a child that took it for a group of its own
// (an interactive shell) and died without giving it back would leave the
// viewer stopped, or cut off, at its next use of the terminal.
void TakeForegroundBack(pid_t foreground) {
    if (foreground < 0 || tcgetpgrp(STDIN_FILENO) == foreground) return;
    const struct sigaction saved = SetDisposition(SIGTTOU, SIG_IGN);
    tcsetpgrp(STDIN_FILENO, foreground);
    sigaction(SIGTTOU, &saved, nullptr);
}

}  // namespace

// The first runnable file of the name along PATH; a file found that may not be
// run makes the answer EACCES when nothing runnable comes after it.
FoundProgram FindProgram(const std::string& name) {
    if (name.empty()) return {{}, ENOENT};
    if (name.find('/') != std::string::npos) {
        const int error = ProgramAt(name);
        return {error == 0 ? name : std::string(), error};
    }
    int error = ENOENT;
    for (const std::string& directory : PathDirectories()) {
        std::string path = directory.back() == '/' ? directory + name : directory + "/" + name;
        const int found = ProgramAt(path);
        if (found == 0) return {path, 0};
        if (found == EACCES) error = EACCES;
    }
    return {{}, error};
}

// The child's signals as a freshly started program has them.
void InitChildAttributes(posix_spawnattr_t& attributes) {
    posix_spawnattr_init(&attributes);
    sigset_t every, none;
    sigfillset(&every);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &every);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
}

// The child stays in the viewer's process group, the terminal's foreground
// one, so Ctrl-C reaches it; the viewer ignores that signal until it has ended.
int RunProgram(const std::string& path, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawnattr_t attributes;
    InitChildAttributes(attributes);

    const struct sigaction savedInterrupt = SetDisposition(SIGINT, SIG_IGN);
    const struct sigaction savedQuit = SetDisposition(SIGQUIT, SIG_IGN);
    // Ctrl-Z stops the viewer with the child, and both go on together: curses'
    // own handler would take the terminal back from the child on going on.
    const struct sigaction savedStop = SetDisposition(SIGTSTP, SIG_DFL);

    const pid_t foreground = tcgetpgrp(STDIN_FILENO);
    pid_t child = 0;
    const int error = posix_spawn(&child, path.c_str(), nullptr, &attributes, argv.data(), environ);
    if (error == 0) {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        TakeForegroundBack(foreground);
    }
    sigaction(SIGINT, &savedInterrupt, nullptr);
    sigaction(SIGQUIT, &savedQuit, nullptr);
    sigaction(SIGTSTP, &savedStop, nullptr);
    posix_spawnattr_destroy(&attributes);
    return error;
}

}  // namespace quire::platform
