// The kinds of text quire-bind reads, how it tells them apart, and the quire
// source that the front end of an outside kind makes, with where each of its
// lines came from.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "tools/quire-bind/source.h"

namespace quire::bind {

// Quire markup as docs/authoring.md gives it, plain text as it stands,
// Markdown, and a man page as man renders it, overstrikes and all.
enum class SourceKind { Quire, Plain, Markdown, Man };

// The kind a --from name names; false for a name that is none.
bool SourceKindNamed(std::string_view name, SourceKind& kind);

// The names --from takes, for its message.
std::string_view SourceKindNames();

// What standard error says the text is read as: "plain text".
std::string_view SourceKindDescription(SourceKind kind);

// True when a file's name ends as Markdown files' do: .md, .markdown or
// .mdown, in capitals or not (README.MD).
bool HasMarkdownName(std::string_view fileName);

// The kind of a text without --from: quire markup when its first line that is
// not empty is a directive, Markdown when its name says so, a man page when it
// carries overstrikes (X BS X, _ BS X), plain text otherwise.
SourceKind ChooseSourceKind(std::string_view fileName, std::string_view text);

// A quire source made from outside text, with the origin of each of its lines.
struct MadeSource {
    std::string text;
    std::vector<OriginRun> origins;
    std::vector<std::string> notes;  // what the making changed, for standard error
    size_t noted = 0;                // bytes of text whose lines have their origins
    int lines = 0;                   // and their number
    size_t shown = 0;                // manuscript lines written
    size_t cutLines = 0;             // lines with a word cut
};

// Gives every line that the made source's text gained since the last call
// the origin.
void NoteOrigin(MadeSource& made, LineOrigin origin);

}  // namespace quire::bind
