// Telling the kinds of text apart by what they begin with and carry.
#include "tools/quire-bind/source_kind.h"

#include <algorithm>
#include <cctype>

namespace quire::bind {

namespace {

// Settles which front end a text belongs to and keeps made source lines tied to their origins. One
// table serves name lookup and description, while ChooseSourceKind tries its tests in a fixed
// order and falls back to plain text. NoteOrigin is separate: it carries its progress in
// MadeSource from call to call, so text may only be appended between calls.
struct KindName {
    std::string_view name, description;
    SourceKind kind;
};

constexpr KindName Kinds[] = {
    {"quire", "quire source", SourceKind::Quire},
    {"plain", "plain text", SourceKind::Plain},
    {"markdown", "Markdown", SourceKind::Markdown},
    {"man", "a man page", SourceKind::Man},
};

// The first line of the text that is not empty (or only blanks).
std::string_view FirstLine(std::string_view text) {
    while (!text.empty()) {
        const size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        // Without this, a blank line ending in CR LF would count as the first line with content.
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.find_first_not_of(" \t") != std::string_view::npos) return line;
        // The last line may lack a newline; end + 1 would then pass the end of the text.
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return {};
}

// True when the text holds an nroff overstrike: a character, a backspace, and
// the same character again (bold) or a character after an underscore (underline).
bool HasOverstrike(std::string_view text) {
    for (size_t at = text.find('\b'); at != std::string_view::npos; at = text.find('\b', at + 1)) {
        if (at == 0 || at + 1 >= text.size()) continue;
        // Steps back over UTF-8 continuation bytes, so a two-byte letter is compared whole.
        size_t begin = at - 1;
        while (begin > 0 && (text[begin] & 0xC0) == 0x80) --begin;
        const std::string_view before = text.substr(begin, at - begin);
        if (before != "\b" && (before == "_" || text.substr(at + 1, before.size()) == before)) return true;
    }
    return false;
}

}  // namespace

// The match is exact, capitals included; kind stays untouched when it fails.
bool SourceKindNamed(std::string_view name, SourceKind& kind) {
    for (const KindName& known : Kinds)
        if (known.name == name) {
            kind = known.kind;
            return true;
        }
    return false;
}

std::string_view SourceKindNames() { return "plain, markdown, man or quire"; }

std::string_view SourceKindDescription(SourceKind kind) {
    for (const KindName& known : Kinds)
        if (known.kind == kind) return known.description;
    return {};
}

bool HasMarkdownName(std::string_view fileName) {
    // Without a slash, npos + 1 wraps to 0 and the whole name is kept.
    std::string name(fileName.substr(fileName.find_last_of('/') + 1));
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (std::string_view ending : {".md", ".markdown", ".mdown"})
        if (name.ends_with(ending)) return true;
    return false;
}

SourceKind ChooseSourceKind(std::string_view fileName, std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a byte order mark
    // A directive outranks the name: a .md file opening with one is quire source.
    if (IsDirectiveLine(FirstLine(text))) return SourceKind::Quire;
    if (HasMarkdownName(fileName)) return SourceKind::Markdown;
    if (HasOverstrike(text)) return SourceKind::Man;
    return SourceKind::Plain;
}

void NoteOrigin(MadeSource& made, LineOrigin origin) {
    for (size_t at = made.noted; (at = made.text.find('\n', at)) != std::string::npos; ++at) {
        ++made.lines;
        const OriginRun* last = made.origins.empty() ? nullptr : &made.origins.back();
        if (last == nullptr ||
            LineOrigin{last->origin.line + (made.lines - last->from), last->origin.column} != origin)
            made.origins.push_back({made.lines, origin});
    }
    // An unfinished last line is counted later, when its newline arrives, and takes that call's
    // origin.
    made.noted = made.text.size();
}

}  // namespace quire::bind
