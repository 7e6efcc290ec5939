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

struct SourceOptions {
    std::string fileName;      // names the source in messages
    std::string sectionsFrom;  // a POSIX extended regular expression: text lines it matches start sections
    bool fold = false;         // typographic characters become their code page 437 stand-ins (@fold)
    bool keepTabs = false;     // a Tab stays the viewer's 8-blank Tab, not spaces to a tab stop (@keep-tabs)
};

struct BoundSource {
    encode::ManuscriptContent content;
    size_t plainBytes = 0;            // the lines' bytes before phrase compression
    size_t encodedBytes = 0;          // and after
    std::vector<std::string> errors;  // empty when the source can be bound; at most ErrorsKept
    size_t errorCount = 0;            // every fault, also those past ErrorsKept
    FoldCounts folds;                 // the characters folding replaced
};

// A count with thousands separators, for messages: 16,800.
std::string CountText(size_t count);

// What a source without directives binds to; the dump leaves these unsaid.
encode::ManuscriptContent SourceDefaults();

// Reads a whole source text.
BoundSource ReadSource(std::string_view text, const SourceOptions& options);

}  // namespace quire::bind
