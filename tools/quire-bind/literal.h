// Source lines that show outside text exactly as written. The readers of plain
// text, Markdown and man pages write their lines through here, so that no
// brace, "@", "[X", "-C-" or "~" of the author's text is taken for markup.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace quire::bind {

// The columns a UTF-8 text takes on the screen: one for each character.
size_t Columns(std::string_view text);

// The text (UTF-8) with every brace written "{{}", for the part of a source
// line that is to show as it stands, between pieces of markup.
std::string LiteralText(std::string_view text);

// True when a text line can show text (UTF-8, no line end) as written: no
// page mark "~", none of the glyphs that are codes in a text line, no control
// character but Tab and form feed, and no "[X", "-C-" or "←" (the mark of a
// picture row) at its start.
bool ShowsAsTextLine(std::string_view text);

// Appends the source of one manuscript line that shows text as written: a
// text line where one can show it, else a picture of one row in the normal
// colour, which shows every character and is still found by the search. Tabs
// in a picture row go to stops every 8 columns, as a text line's do.
void AppendLiteralLine(std::string& source, std::string_view text);

}  // namespace quire::bind
