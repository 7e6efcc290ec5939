// Fuzzing the binder's source reader: any bytes are a source. A source that
// binds must come back whole: its areas, dumped and read again, pack to the
// same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "manuscript/encode.h"
#include "tools/quire-bind/dump.h"
#include "tools/quire-bind/source.h"

namespace {

// The areas of a source, or nothing when it does not bind.
bool Bind(std::string_view text, std::vector<uint8_t>& areas) {
    const quire::bind::BoundSource source = quire::bind::ReadSource(text, {.fileName = "fuzz"});
    quire::encode::PackReport report;
    std::string error;
    return source.errors.empty() && quire::encode::PackAreas(source.content, areas, report, error);
}

}  // namespace

// One input: a source that binds must dump and bind again to the same areas.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> areas;
    if (!Bind({reinterpret_cast<const char*>(data), size}, areas)) return 0;
    std::vector<std::string> warnings;
    const std::string dumped = quire::bind::DumpSource(areas.data(), warnings);
    std::vector<uint8_t> again;
    if (!Bind(dumped, again) || again != areas) __builtin_trap();
    return 0;
}
