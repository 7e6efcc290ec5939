// The cost of drawing a whole page: RedrawPage of a 50-row window of dense
// 80-column lines full of phrases and highlights.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "screen/video.h"
#include "tests/support/support.h"
#include "viewer/window.h"

namespace {

// A line of at least 80 columns made of words the phrase table compresses,
// with all three highlights switched on and off.
std::string DenseLine(int n) {
    static const char* const pieces[] = {
        "The reader will ", "\x06have\x05 the text ", "and the ", "\x10other\x11 things ", "that you ",
        "can find ", "\x03" "here\x04 for ", "all time, ", "with the ", "nation's ", "ever more ",
    };
    std::string line;
    for (int i = n; line.size() < 96; ++i) line += pieces[i % std::size(pieces)];
    return line;
}

// RedrawPage on a 50-row screen: 48 text rows drawn from the manuscript.
void RedrawPage50Rows(benchmark::State& state) {
    std::vector<std::string> lines;
    for (int n = 0; n < 400; ++n) lines.push_back(DenseLine(n));
    std::vector<uint8_t> areas = quire::test::BuildAreas(quire::test::TextManuscript(lines));
    quire::test::FreshStart(areas, 50, true);
    quire::Window.TopLine = 100;
    for (auto _ : state) {
        quire::RedrawPage();
        benchmark::DoNotOptimize(quire::Video.grid.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(RedrawPage50Rows)->Unit(benchmark::kMicrosecond);

}  // namespace
