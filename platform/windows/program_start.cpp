// Other programs on Windows: a name looked up as DOS did, along PATH and never
// in the current directory, first as written and then with each extension
// PATHEXT names; the child started with CreateProcessW on the viewer's
// console and waited for. Windows' error codes become the errno values the
// launcher reads.
#include <cerrno>
#include <cstdlib>

#include "platform/process.h"
#include "platform/windows/console.h"

namespace quire::platform {

namespace {

// The errno of a Windows error code: 2 and 3 nothing there, 5 access denied,
// 8 and 14 no memory, 11 and 193 not a program.
int ErrnoOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return ENOENT;
        case ERROR_ACCESS_DENIED: return EACCES;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY: return ENOMEM;
        case ERROR_BAD_FORMAT:
        case ERROR_BAD_EXE_FORMAT: return ENOEXEC;
        default: return EIO;
    }
}

// Whether a file that can be started is at path: 0, ENOENT when nothing is
// there (or a folder is), EACCES when it may not be looked at.
int ProgramAt(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(console::Wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return ErrnoOf(GetLastError()) == EACCES ? EACCES : ENOENT;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? ENOENT : 0;
}

// The variable's value in UTF-8, empty when it is not set.
std::string Variable(const wchar_t* name) {
    const wchar_t* value = _wgetenv(name);
    return value ? console::Narrow(value) : std::string();
}

// The name as written, then with each extension of PATHEXT (.COM, .EXE, .BAT
// and .CMD when it is not set).
std::vector<std::string> Candidates(const std::string& name) {
    std::vector<std::string> candidates{name};
    std::string extensions = Variable(L"PATHEXT");
    if (extensions.empty()) extensions = ".COM;.EXE;.BAT;.CMD";
    for (const std::string& extension : console::ListEntries(extensions))
        candidates.push_back(name + extension);
    return candidates;
}

// The first program among the candidates of the name in the folder (or as a
// path when folder is empty).
FoundProgram FindIn(const std::string& folder, const std::string& name) {
    int error = ENOENT;
    for (const std::string& candidate : Candidates(name)) {
        std::string path = candidate;
        if (!folder.empty())
            path = (folder.back() == '\\' || folder.back() == '/' ? folder : folder + "\\") + candidate;
        const int found = ProgramAt(path);
        if (found == 0) return {path, 0};
        if (found == EACCES) error = EACCES;
    }
    return {{}, error};
}

// One argument as the command line rules of Windows read it back: in double
// quotes when it is empty or holds a blank or a quote, a quote escaped with a
// backslash, and the backslashes before a quote (or the closing one) doubled.
void AppendQuoted(std::wstring& line, const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

}  // namespace

// A name with a path separator or a drive is a path; any other is looked for
// in the folders of PATH alone. A file found that may not be looked at makes
// the answer EACCES when nothing that can be started comes after it.
FoundProgram FindProgram(const std::string& name) {
    if (name.empty()) return {{}, ENOENT};
    if (name.find_first_of("\\/:") != std::string::npos) return FindIn({}, name);
    int error = ENOENT;
    for (const std::string& folder : console::ListEntries(Variable(L"PATH"))) {
        FoundProgram found = FindIn(folder, name);
        if (found.error == 0) return found;
        if (found.error == EACCES) error = EACCES;
    }
    return {{}, error};
}

// The child shares the viewer's console and standard handles; Ctrl-C and
// Ctrl-Break are its own until it ends. The arguments go as one command line.
int RunProgram(const std::string& path, const std::vector<std::string>& arguments) {
    std::wstring commandLine;
    for (const std::string& argument : arguments) {
        if (!commandLine.empty()) commandLine += L' ';
        AppendQuoted(commandLine, console::Wide(argument));
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    console::SetChildRunning(true);
    const BOOL started = CreateProcessW(console::Wide(path).c_str(), commandLine.data(), nullptr, nullptr,
                                        TRUE, 0, nullptr, nullptr, &startup, &child);
    if (!started) {
        const DWORD error = GetLastError();
        console::SetChildRunning(false);
        return ErrnoOf(error);
    }
    WaitForSingleObject(child.hProcess, INFINITE);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    console::SetChildRunning(false);
    return 0;
}

}  // namespace quire::platform

namespace quire::console {

// The entries of a list separated by ";", empty ones left out.
std::vector<std::string> ListEntries(std::string_view list) {
    std::vector<std::string> entries;
    while (!list.empty()) {
        const size_t semicolon = list.find(';');
        if (semicolon != 0) entries.emplace_back(list.substr(0, semicolon));
        list = semicolon == std::string_view::npos ? std::string_view{} : list.substr(semicolon + 1);
    }
    return entries;
}

}  // namespace quire::console
