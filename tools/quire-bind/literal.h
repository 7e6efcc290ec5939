// Source lines that show outside text exactly as written. The readers of plain
// text, Markdown and man pages write their lines through here, so that no
// brace, "@", "[X", "-C-" or "~" of the author's text is taken for markup.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quire::bind {

// The columns a UTF-8 text takes on the screen: one for each character.
size_t Columns(std::string_view text);

// The text (UTF-8) with every brace written "{{}", for the part of a source
// line that is to show as it stands, between pieces of markup.
std::string LiteralText(std::string_view text);

// The text (UTF-8) as the argument of a title, heading or Info line that
// shows it as written: braces escaped, control characters written by number
// (the header shows their glyphs), Tabs as blanks to the next stop of 8.
std::string LiteralHeaderText(std::string_view text);

// True when a text line can show text (UTF-8, no line end) as written: no
// page mark "~", none of the glyphs that are codes in a text line, no control
// character but Tab and form feed, and no "[X", "-C-" or "←" (the mark of a
// picture row) at its start, also none that the stand-ins of characters code
// page 437 lacks would make.
bool ShowsAsTextLine(std::string_view text);

// Appends the source of one manuscript line that shows text as written: a
// text line where one can show it, else a picture of one row in the normal
// colour, which shows every character and is still found by the search. Tabs
// in a picture row go to stops every 8 columns, as a text line's do.
void AppendLiteralLine(std::string& source, std::string_view text);

// A stretch of a line's text, from byte begin to byte end, in highlight 1 to 3.
struct HighlightedRun {
    size_t begin, end;
    unsigned highlight;
};

// Appends a line as AppendLiteralLine does, with its runs (in order, not
// overlapping) highlighted where it is a text line; a picture row shows the
// text in the normal colour.
void AppendHighlightedLine(std::string& source, std::string_view text,
                           const std::vector<HighlightedRun>& runs);

}  // namespace quire::bind
