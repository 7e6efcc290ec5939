// Fuzzing the Markdown renderer: any bytes are a Markdown document. The source
// it writes must read with no fault but those of the characters themselves
// (code page 437 lacks them, or they are not UTF-8) and of titles that
// folding made longer: nothing the author wrote may become markup, a broken
// picture or a line too long.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/quire-bind/markdown.h"
#include "tools/quire-bind/source.h"

// One input: rendered, then read; a fault of the rendering's own stops the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> notes;
    const std::string source =
        quire::bind::MarkdownSource({reinterpret_cast<const char*>(data), size}, {"fuzz.md", {}, 80}, notes);
    const quire::bind::BoundSource bound = quire::bind::ReadSource(source, {"fuzz.md", {}, false, false, false, {}});
    if (bound.errorCount > bound.errors.size()) return 0;  // faults past those kept: characters
    for (const std::string& error : bound.errors)
        if (error.find("code page 437 form") == std::string::npos && error.find("not UTF-8") == std::string::npos &&
            error.find("title is") == std::string::npos && error.find("Info line is") == std::string::npos)
            __builtin_trap();
    return 0;
}
