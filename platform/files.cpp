// Looking a file up by name in any case: in the current directory, then in
// each directory of PATH. Shared by both backends.
#include "platform/files.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace quire::platform {

namespace {

namespace fs = std::filesystem;

// True when a and b are the same name apart from the case of A to Z.
bool SameNameInAnyCase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// The file in directory whose name is name in any case, as an absolute path,
// or empty. Of several such files the name spelt exactly wins, then the
// lowest in byte order, so the answer does not hang on the directory's order.
std::string FindInDirectory(const fs::path& directory, std::string_view name) {
    std::error_code error;
    fs::directory_iterator entries(directory, error);
    if (error) return {};
    std::string best;
    for (const fs::directory_entry& entry : entries) {
        const std::string entryName = entry.path().filename().string();
        if (!SameNameInAnyCase(entryName, name) || !entry.is_regular_file(error)) continue;
        if (entryName == name) return fs::absolute(entry.path(), error).lexically_normal().string();
        if (best.empty() || entryName < best) best = entryName;
    }
    if (best.empty()) return {};
    return fs::absolute(directory / best, error).lexically_normal().string();
}

}  // namespace

// The current directory first, then each directory of PATH in order. An empty
// entry of PATH names no directory here: it does not stand for the current one.
std::string FindAlongPath(std::string_view name) {
    if (std::string found = FindInDirectory(".", name); !found.empty()) return found;
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "";
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        const std::string_view directory = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
        if (directory.empty()) continue;
        if (std::string found = FindInDirectory(fs::path(directory), name); !found.empty()) return found;
    }
    return {};
}

}  // namespace quire::platform
