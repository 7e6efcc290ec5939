// Reading nroff's overstrikes into text and highlighted runs, and the page's
// layout into a title and sections.
#include "tools/quire-bind/man_page.h"

#include <algorithm>

#include "manuscript/areas.h"
#include "tools/quire-bind/plain_text.h"

namespace quire::bind {

namespace {

constexpr unsigned Bold = 1, Underline = 3;

// A line of the page with its overstrikes read: the text, and where it is
// bold or underlined.
struct PageLine {
    std::string text;
    std::vector<HighlightedRun> runs;
};

// The UTF-8 character at position at.
std::string_view CharacterAt(std::string_view line, size_t at) {
    size_t end = at + 1;
    while (end < line.size() && (line[end] & 0xC0) == 0x80) ++end;
    return line.substr(at, end - at);
}

// Reads a line's overstrikes: "X BS X" is a bold X, "_ BS X" (or "X BS _")
// an underlined one; any other character struck over shows as the last.
PageLine ReadOverstrikes(std::string_view line) {
    PageLine page;
    for (size_t at = 0; at < line.size();) {
        std::string_view shown = CharacterAt(line, at);
        at += shown.size();
        unsigned highlight = 0;
        while (at + 1 < line.size() && line[at] == '\b') {
            const std::string_view over = CharacterAt(line, at + 1);
            at += 1 + over.size();
            if (over == shown) {
                highlight = highlight == 0 ? Bold : highlight;
            } else if (shown == "_" || over == "_") {
                highlight = Underline;
                if (shown == "_") shown = over;
            } else {
                shown = over;
            }
        }
        const size_t begin = page.text.size();
        page.text += shown;
        if (highlight == 0) continue;
        if (!page.runs.empty() && page.runs.back().end == begin && page.runs.back().highlight == highlight)
            page.runs.back().end = page.text.size();
        else
            page.runs.push_back({begin, page.text.size(), highlight});
    }
    return page;
}

// The text with every run of blanks made one, and none around it.
std::string Collapsed(std::string_view text) {
    std::string collapsed;
    for (char c : text) {
        if (c == ' ' || c == '\t') {
            if (!collapsed.empty() && collapsed.back() != ' ') collapsed += ' ';
        } else {
            collapsed += c;
        }
    }
    if (!collapsed.empty() && collapsed.back() == ' ') collapsed.pop_back();
    return collapsed;
}

// True for a line that heads a section: unindented text.
bool IsHeading(const std::string& text) { return !text.empty() && text[0] != ' ' && text[0] != '\t'; }

}  // namespace

MadeSource ManPageSource(std::string_view text, size_t wrap) {
    std::vector<PageLine> lines;
    while (!text.empty()) {
        const size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(ReadOverstrikes(line));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    // The header is the first line with text, the footer the last; neither heads a section.
    const auto header = std::find_if(lines.begin(), lines.end(), [](const PageLine& l) {
        return l.text.find_first_not_of(" \t") != std::string::npos;
    });
    const auto footer = std::find_if(lines.rbegin(), lines.rend(), [](const PageLine& l) {
                            return l.text.find_first_not_of(" \t") != std::string::npos;
                        }).base();
    MadeSource made;
    if (header != lines.end()) made.text = "@title " + LiteralHeaderText(Collapsed(header->text)) + "\n";
    NoteOrigin(made, {static_cast<int>(header - lines.begin()) + 1, 1});
    size_t wraps = 0, sections = 0, untitled = 0;
    for (auto line = lines.begin(); line != lines.end(); ++line) {
        const LineOrigin origin{static_cast<int>(line - lines.begin()) + 1, 1};
        if (line > header && line + 1 < footer && IsHeading(line->text)) {
            if (sections < static_cast<size_t>(MaxSectionTitles)) {
                made.text += "@section " + LiteralHeaderText(Collapsed(line->text)) + "\n";
                NoteOrigin(made, origin);
                ++sections;
            } else {
                ++untitled;
            }
        }
        if (line->runs.empty() || wrap < line->text.size())
            AppendWrappedLine(made, line->text, origin, wrap, wraps);
        else
            AppendShownLine(made, line->text, line->runs, origin);
    }
    NoteWraps(made, wraps, wrap);
    if (untitled > 0)
        made.notes.push_back(std::to_string(untitled) + " headings past the " +
                             std::to_string(MaxSectionTitles) +
                             " sections a manuscript can title are text only");
    return made;
}

}  // namespace quire::bind
