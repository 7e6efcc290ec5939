// Writing the source form of a manuscript back from its areas: the header as
// directives, then every line, so that binding the result gives the same areas.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace quire::bind {

// The source text of the 165,984 bytes of areas. What the source format cannot
// say (areas not written by quire-bind may hold such things) is left out with
// a warning.
std::string DumpSource(const uint8_t* areas, std::vector<std::string>& warnings);

}  // namespace quire::bind
