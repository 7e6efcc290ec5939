// Files the viewer finds and reads at run time: the places the help file may
// lie, a look-up by stat in them, and a bounded read that takes only a regular
// file. The same code under both backends, since it needs no terminal.
#pragma once
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace quire::platform {

// Where the help file may lie, in order: the current directory, each
// directory of PATH, the directory of the running program, and the installed
// data directory (the one the build was configured for, and the one at the
// same place beside the running program's directory).
std::vector<std::string> HelpFilePlaces();

// The first regular file in the directories under one of the names (every
// name in a directory before the next directory), as an absolute path no
// longer than maxLength; empty when there is none.
std::string FindRegularFile(const std::vector<std::string>& directories,
                            std::initializer_list<std::string_view> names, size_t maxLength);

// Reads at most limit bytes of the file into bytes, opened without blocking.
// False when it cannot be opened or is not a regular file (a FIFO, a device, a
// directory); a read that fails midway keeps the bytes read before.
bool ReadRegularFile(const std::string& path, size_t limit, std::string& bytes);

}  // namespace quire::platform
