// Running one program named by a program line. No shell is involved: the
// command tail becomes the child's arguments by the blanks and double quotes
// alone, and the name is found along PATH, never in the current directory
// unless PATH names it. There is no swapping: the viewer stays in memory while
// the child runs, so NoSwapOption changes nothing.
#include "launcher/executor.h"

#include <cerrno>

#include "platform/cp437.h"
#include "platform/process.h"

namespace quire {

ExecutorState Executor;

namespace {

// A..Z to a..z, every other byte unchanged.
std::string LowerCaseText(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return lower;
}

// ExecResult for the errno of a failed look-up or start.
uint16_t ResultOf(int error) {
    switch (error) {
        case 0: return exec::Started;
        case ENOENT: return exec::NotFound;
        case EACCES:
        case EPERM: return exec::NoPermission;
        case ENOMEM: return exec::NoMemory;
        case ENOEXEC: return exec::BadFormat;
        default: return exec::Failed;
    }
}

}  // namespace

// Splits at blanks; a double quote starts or ends a group in which blanks are
// kept, and is itself dropped, so "" is an empty argument. A quote left open
// groups the rest of the tail. Every other byte is taken as it stands.
std::vector<std::string> SplitArguments(std::string_view commandTail) {
    std::vector<std::string> arguments;
    std::string argument;
    bool inArgument = false, quoted = false;
    for (char c : commandTail) {
        if (c == '"') {
            quoted = !quoted;
            inArgument = true;
        } else if (c == ' ' && !quoted) {
            if (inArgument) arguments.push_back(argument);
            argument.clear();
            inArgument = false;
        } else {
            argument += c;
            inArgument = true;
        }
    }
    if (inArgument) arguments.push_back(argument);
    return arguments;
}

// Looks the name (code page 437) up as the line writes it, then in lower case,
// and runs what it finds. A file found that may not be run counts over a name
// not found. An empty name starts nothing and leaves ExecResult at 2.
void SwapExec(std::string_view programName, std::string_view commandTail, bool) {
    std::string name = platform::LocaleFromCp437(programName);
    platform::FoundProgram found = platform::FindProgram(name);
    if (const std::string lower = LowerCaseText(name); found.error != 0 && lower != name) {
        platform::FoundProgram second = platform::FindProgram(lower);
        if (second.error == 0 || found.error == ENOENT) {
            found = second;
            name = lower;
        }
    }
    if (found.error != 0) {
        Executor.ExecResult = ResultOf(found.error);
        return;
    }
    RunDirect(found.path, name, commandTail);
}

// Starts the program at path, with programName (already in the locale's
// encoding) as its own name, and waits for it; the arguments are code page 437
// and go to the child in the locale's encoding. The file was there a moment
// ago, so an ENOENT from the start means that something it needs (a script's
// interpreter) is missing: a failure of the start, not a program not found.
void RunDirect(const std::string& path, std::string_view programName, std::string_view commandTail) {
    std::vector<std::string> arguments{std::string(programName)};
    for (const std::string& argument : SplitArguments(commandTail))
        arguments.push_back(platform::LocaleFromCp437(argument));
    const int error = platform::RunProgram(path, arguments);
    Executor.ExecResult = error == ENOENT ? exec::Failed : ResultOf(error);
}

}  // namespace quire
