// Reading an author's source text (docs/authoring.md): directives, text lines
// with their inline markup and screen pictures, into the content of the
// manuscript areas with every line encoded. Faults name file, line and column.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "manuscript/encode.h"
#include "tools/quire-bind/markup.h"

namespace quire::bind {

// The faults kept with their messages; those past it are only counted.
constexpr size_t ErrorsKept = 25;

// Where a line of a source made from outside text came from: its line there
// and the column its first character stood at, for messages.
struct LineOrigin {
    int line = 0;
    int column = 1;
    bool operator==(const LineOrigin&) const = default;
};

// From source line from on, the lines came from the lines there that follow
// origin, each one's first character at origin's column; a run ends where
// this no longer holds (a picture's lines, a wrapped line's pieces).
struct OriginRun {
    int from = 1;
    LineOrigin origin;
};

struct SourceOptions {
    std::string fileName;      // names the source in messages
    std::string sectionsFrom;  // a POSIX extended regular expression: text lines it matches start sections
    bool strict = false;       // a character code page 437 lacks is a fault, unless folding puts a stand-in
    bool fold = false;         // with strict: typographic characters still get their stand-ins (@fold)
    bool keepTabs = false;     // a Tab stays the viewer's 8-blank Tab, not spaces to a tab stop (@keep-tabs)
    std::vector<OriginRun> origins;  // a source made from outside text: where its lines came from
};

struct BoundSource {
    encode::ManuscriptContent content;
    size_t plainBytes = 0;              // the lines' bytes before phrase compression
    size_t encodedBytes = 0;            // and after
    std::vector<std::string> errors;    // empty when the source can be bound; at most ErrorsKept
    size_t errorCount = 0;              // every fault, also those past ErrorsKept
    Folding folding;                    // the characters replaced by stand-ins
    std::vector<std::string> warnings;  // what was cut to fit, with its place
};

// A count with thousands separators, for messages: 16,800.
std::string CountText(size_t count);

// What a source without directives binds to; the dump leaves these unsaid.
encode::ManuscriptContent SourceDefaults();

// True when the line is one of the source's directives ("@title ...").
bool IsDirectiveLine(std::string_view line);

// Reads a whole source text.
BoundSource ReadSource(std::string_view text, const SourceOptions& options);

}  // namespace quire::bind
