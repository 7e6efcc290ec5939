// The cost of a search that finds nothing in a full manuscript: 16,800 lines
// filling both TextChunks, every line decoded and scanned. The pause after the
// failure only counts milliseconds in the headless backend, so the figure is
// the scan itself (with its percentage every 80 lines).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "manuscript/areas.h"
#include "navigation/search.h"
#include "tests/support/support.h"

namespace {

void FullManuscriptSearchFindingNothing(benchmark::State& state) {
    std::vector<std::string> lines;
    for (int n = 0; n < quire::MaxLines; ++n) lines.push_back(quire::test::PhraseLine(n));
    std::vector<uint8_t> areas;
    quire::encode::PackReport report;
    std::string error;
    if (!quire::encode::PackAreas(quire::test::TextManuscript(lines), areas, report, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    quire::test::FreshStart(areas);
    // A repeat search of the whole manuscript: no questions, the scan alone.
    quire::Search.SearchText = "zebra";
    quire::Search.SearchPattern = "ZEBRA";
    quire::Search.firstLine = 1;
    quire::Search.lastLine = quire::MaxLines;
    quire::Search.RepeatSearch = true;
    for (auto _ : state) {
        quire::Search.LastHit = 0;
        quire::FindText();
        benchmark::DoNotOptimize(quire::Search.SearchLine);
    }
    state.counters["lines"] = quire::LineCount();
    state.counters["chunk1_bytes"] = static_cast<double>(report.chunkBytes[0]);
    state.counters["chunk2_bytes"] = static_cast<double>(report.chunkBytes[1]);
}
BENCHMARK(FullManuscriptSearchFindingNothing)->Unit(benchmark::kMicrosecond);

}  // namespace
