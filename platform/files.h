// Finding a file by name along the directories the system searches: the same
// code under both backends, since it needs no terminal.
#pragma once
#include <string>
#include <string_view>

namespace quire::platform {

// Looks for a file named name (in any case) in the current directory and then in
// each directory of PATH. Returns its absolute path, or an empty string.
std::string FindAlongPath(std::string_view name);

}  // namespace quire::platform
