// The files of quire-bind: reading a whole file, writing one through a
// temporary file and a rename (so a failed run leaves nothing half-written),
// and the directory the binder itself was started from.
#pragma once
#include <string>
#include <string_view>

namespace quire::bind {

// Reads the whole file; false with error naming the file on failure.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error);

// Writes the file anew through a temporary file beside it and a rename.
bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string& error);

// The directory of the running quire-bind, where the viewer is looked for.
std::string ProgramDirectory();

}  // namespace quire::bind
