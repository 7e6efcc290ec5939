// The help file's places on Windows and its look-up by the file's attributes,
// never by listing a folder, and the read that takes only a file on a disk.
#include "platform/files.h"

#include <cstdlib>

#include "platform/windows/console.h"

namespace quire::platform {

namespace {

// The folder of the running program, or empty when the system does not tell.
std::string ProgramFolder() {
    wchar_t program[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH * 4);
    if (length == 0 || length >= MAX_PATH * 4) return {};
    const std::wstring_view path(program, length);
    const size_t separator = path.find_last_of(L"\\/");
    if (separator == std::wstring_view::npos) return {};
    return console::Narrow(path.substr(0, separator));
}

// True when the path names a file, not a folder.
bool IsRegularFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(console::Wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The file's path in the folder as written.
std::string InFolder(const std::string& folder, std::string_view name) {
    if (folder.empty()) return std::string(name);
    const char last = folder.back();
    return last == '\\' || last == '/' ? folder + std::string(name) : folder + "\\" + std::string(name);
}

// The path made absolute, its "." and ".." steps taken off, as the system does.
std::string FullPath(const std::string& path) {
    const std::wstring wide = console::Wide(path);
    const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (size == 0) return {};
    std::wstring full(size, L'\0');
    const DWORD length = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size) return {};
    full.resize(length);
    return console::Narrow(full);
}

}  // namespace

// The current folder, each folder of PATH, and the folder of quire.exe.
std::vector<std::string> HelpFilePlaces() {
    std::vector<std::string> places{"."};
    const wchar_t* path = _wgetenv(L"PATH");
    for (std::string& folder : console::ListEntries(path ? console::Narrow(path) : ""))
        places.push_back(std::move(folder));
    if (std::string program = ProgramFolder(); !program.empty()) places.push_back(program);
    return places;
}

// A place whose path would not fit is passed over, not cut: cut, it would name another file.
std::string FindRegularFile(const std::vector<std::string>& directories,
                            std::initializer_list<std::string_view> names, size_t maxLength) {
    for (const std::string& directory : directories)
        for (std::string_view name : names) {
            const std::string path = InFolder(directory, name);
            if (!IsRegularFile(path)) continue;
            std::string found = FullPath(path);
            if (!found.empty() && found.size() <= maxLength) return found;
        }
    return {};
}

// A device or pipe put where the file was is refused by its type before any read.
bool ReadRegularFile(const std::string& path, size_t limit, std::string& bytes) {
    bytes.clear();
    const HANDLE file =
        CreateFileW(console::Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return false;
    }
    char buffer[16384];
    while (bytes.size() < limit) {
        DWORD count = 0;
        const DWORD wanted = static_cast<DWORD>(std::min(sizeof buffer, limit - bytes.size()));
        if (!ReadFile(file, buffer, wanted, &count, nullptr) || count == 0) break;
        bytes.append(buffer, count);
    }
    CloseHandle(file);
    return true;
}

}  // namespace quire::platform
