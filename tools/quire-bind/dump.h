// Writing the source form of a manuscript back from its areas: the header as
// directives, then every line, so that binding the result gives the same
// manuscript; and the check that it does.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace quire::bind {

// The source text of the 165,984 bytes of areas. What the source format cannot
// say (areas not written by quire-bind may hold such things) is left out with
// a warning.
std::string DumpSource(const uint8_t* areas, std::vector<std::string>& warnings);

// What keeps the source (named name in messages) from binding back to the
// manuscript of the areas as the viewer reads it: the faults binding it meets,
// or else each part (header field, line) that it binds to otherwise. Empty
// when it gives the same manuscript.
std::vector<std::string> RebindProblems(const uint8_t* areas, const std::string& source,
                                        const std::string& name);

}  // namespace quire::bind
