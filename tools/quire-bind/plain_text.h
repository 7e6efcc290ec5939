// Plain text as it stands, made into a quire source: every line shown as
// written, and a line longer than a manuscript line wrapped at a blank.
#pragma once
#include <string_view>

#include "tools/quire-bind/literal.h"
#include "tools/quire-bind/source_kind.h"

namespace quire::bind {

// The longest line a manuscript line shows, in columns.
constexpr size_t LongestLine = 255;

// The source of a plain text whose lines longer than wrap columns (at most
// LongestLine) are wrapped at their last blank within it, or cut where one
// word is longer; the notes count the wraps and name each cut.
MadeSource PlainTextSource(std::string_view text, size_t wrap);

// Appends a line of outside text with its origin, wrapped as PlainTextSource
// wraps; counts the wraps in wraps, and notes a cut word in the made source.
void AppendWrappedLine(MadeSource& made, std::string_view line, LineOrigin origin, size_t wrap,
                       size_t& wraps);

// Appends one manuscript line of outside text with its origin, highlighted
// where it is a text line. Past the most lines a manuscript holds, a line is
// only an empty one: the document cannot bind, and its lines are only counted.
void AppendShownLine(MadeSource& made, std::string_view text, const std::vector<HighlightedRun>& runs,
                     LineOrigin origin);

// Notes how many wraps there were, when there were any.
void NoteWraps(MadeSource& made, size_t wraps, size_t wrap);

}  // namespace quire::bind
