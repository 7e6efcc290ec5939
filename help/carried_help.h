// The help text carried inside the viewer, shown when no help file is found:
// a copy of the project's HELP.DOC made at build time.
#pragma once
#include <string_view>

namespace quire {

// The carried HELP.DOC's bytes, code page 437 as the file holds them.
std::string_view CarriedHelp();

}  // namespace quire
