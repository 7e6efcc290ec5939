// A man page as man renders it for a terminal, made into a quire source:
// overstruck bold in highlight 1, underline in highlight 3, the unindented
// headings as sections and the header line as the title.
#pragma once
#include <string_view>

#include "tools/quire-bind/source_kind.h"

namespace quire::bind {

// The source of a rendered man page (nroff overstrikes X BS X and _ BS X, or
// none), its lines wrapped at wrap columns as plain text's are.
MadeSource ManPageSource(std::string_view text, size_t wrap);

}  // namespace quire::bind
