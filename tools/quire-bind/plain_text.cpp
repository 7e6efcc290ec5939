// Plain text line by line through the literal line writer, long lines wrapped
// first. A column is a character, and a Tab reaches the next multiple of 8.
#include "tools/quire-bind/plain_text.h"

#include <algorithm>

#include "manuscript/areas.h"

namespace quire::bind {

namespace {

// Where a piece of a line ends that fits in wrap columns: after the text
// before its last blank within them (the blanks there dropped, so the next
// piece begins after them), or at the wrap column when no blank is there.
struct Break {
    size_t end, next;  // bytes: the piece's end, and where the rest begins
    bool cut;          // a word cut in two
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The break of a line wider than wrap columns; end npos when it fits.
Break FindBreak(std::string_view line, size_t wrap) {
    size_t column = 0, blank = std::string_view::npos;  // the last blank so far
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if ((c & 0xC0) == 0x80) continue;  // within a character
        if (IsBlank(c)) blank = i;
        column = c == '\t' ? (column / 8 + 1) * 8 : column + 1;
        if (column <= wrap) continue;
        size_t end = blank == std::string_view::npos ? 0 : blank;
        while (end > 0 && IsBlank(line[end - 1])) --end;
        if (end == 0) {  // no word ends within wrap columns: cut, after one character at least
            const size_t cut = std::max<size_t>(i, 1);
            return {cut, cut, true};
        }
        size_t next = blank;
        while (next < line.size() && IsBlank(line[next])) ++next;
        return {end, next, false};
    }
    return {std::string_view::npos, 0, false};
}

// The number of characters in a UTF-8 text.
int Characters(std::string_view text) {
    int count = 0;
    for (char c : text) count += (c & 0xC0) != 0x80;
    return count;
}

}  // namespace

void AppendShownLine(MadeSource& made, std::string_view text, const std::vector<HighlightedRun>& runs,
                     LineOrigin origin) {
    if (++made.shown > static_cast<size_t>(MaxLines))
        made.text += '\n';
    else
        AppendHighlightedLine(made.text, text, runs);
    NoteOrigin(made, origin);
}

void AppendWrappedLine(MadeSource& made, std::string_view line, LineOrigin origin, size_t wrap,
                       size_t& wraps) {
    size_t cutWords = 0;  // a word cut again is counted once
    int firstCut = 0;
    bool cutBefore = false;
    for (Break at; (at = FindBreak(line, wrap)).end != std::string_view::npos; ++wraps) {
        if (at.cut && !cutBefore && cutWords++ == 0)
            firstCut = origin.column + Characters(line.substr(0, at.end));
        cutBefore = at.cut;
        AppendShownLine(made, line.substr(0, at.end), {}, origin);
        origin.column += Characters(line.substr(0, at.next));
        line.remove_prefix(at.next);
    }
    AppendShownLine(made, line, {}, origin);
    if (cutWords > 0 && made.cutLines++ < ErrorsKept)
        made.notes.push_back("line " + std::to_string(origin.line) + ": " +
                             (cutWords == 1 ? "a word" : std::to_string(cutWords) + " words") +
                             " longer than " + std::to_string(wrap) + " columns cut, the first at column " +
                             std::to_string(firstCut));
}

MadeSource PlainTextSource(std::string_view text, size_t wrap) {
    MadeSource made;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a byte order mark
    size_t wraps = 0;
    for (int number = 1; !text.empty(); ++number) {
        const size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        AppendWrappedLine(made, line, {number, 1}, wrap, wraps);
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    NoteWraps(made, wraps, wrap);
    return made;
}

void NoteWraps(MadeSource& made, size_t wraps, size_t wrap) {
    if (made.cutLines > ErrorsKept)
        made.notes.push_back("... and " + std::to_string(made.cutLines - ErrorsKept) +
                             " lines more with a word cut");
    if (wraps > 0)
        made.notes.push_back(std::to_string(wraps) + (wraps == 1 ? " wrap" : " wraps") +
                             " of lines longer than " + std::to_string(wrap) + " columns");
}

}  // namespace quire::bind
