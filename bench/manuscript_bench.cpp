// The cost of reading the whole manuscript as plain text, as a search through
// every line does: PlainLine over 16,800 lines that fill both TextChunks.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "manuscript/areas.h"
#include "manuscript/decode.h"
#include "manuscript/encode.h"
#include "tests/support/support.h"

namespace {

// Encoded line n of a given length: letters, phrase codes, a Tab and a
// highlight, as a compressed text line holds them.
std::string EncodedLine(int n, size_t length) {
    static const char pattern[] = "Th\x7F\x97s\x06\xA0x\x05\x84q\x09\xB3\xD5" "ab\x88\xF0";
    std::string line;
    for (size_t i = 0; line.size() < length; ++i) line += pattern[(static_cast<size_t>(n) + i) % (sizeof pattern - 1)];
    return line;
}

// A manuscript of 16,800 lines whose lengths are chosen so that both chunks
// fill up; report says how full they are.
std::vector<uint8_t> FullManuscript(quire::encode::PackReport& report) {
    quire::encode::ManuscriptContent content;
    size_t budget = 2 * quire::ChunkSize - 16;  // what the chunk boundary may waste
    for (int n = 0; n < quire::MaxLines; ++n) {
        const size_t share = budget / static_cast<size_t>(quire::MaxLines - n);  // with its carriage return
        content.lines.push_back(EncodedLine(n, share - 1));
        budget -= share;
    }
    std::vector<uint8_t> areas;
    std::string error;
    if (!quire::encode::PackAreas(content, areas, report, error)) areas.clear();
    return areas;
}

// PlainLine over every line of the full manuscript, colour codes dropped or kept.
void PlainLineWholeManuscript(benchmark::State& state) {
    quire::encode::PackReport report;
    const std::vector<uint8_t> areas = FullManuscript(report);
    if (areas.empty()) {
        state.SkipWithError("the full manuscript does not pack");
        return;
    }
    quire::test::FreshStart(areas);
    const bool keepColourCodes = state.range(0) != 0;
    size_t characters = 0;
    for (auto _ : state) {
        for (int line = 1; line <= quire::LineCount(); ++line) {
            const quire::PlainText text = quire::PlainLine(static_cast<uint16_t>(line), keepColourCodes);
            characters += text.length;
            benchmark::DoNotOptimize(text);
        }
    }
    state.counters["chunk1_bytes"] = static_cast<double>(report.chunkBytes[0]);
    state.counters["chunk2_bytes"] = static_cast<double>(report.chunkBytes[1]);
    state.counters["characters"] = static_cast<double>(characters) / static_cast<double>(state.iterations());
}
BENCHMARK(PlainLineWholeManuscript)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
