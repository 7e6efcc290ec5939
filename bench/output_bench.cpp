// The cost of the two output commands on a full manuscript (16,800 lines
// filling both TextChunks): sending it to a file, and printing it to a file
// named by PRINTER. The questions are answered from the headless key script;
// clearing the output between runs is not timed.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "manuscript/areas.h"
#include "output/print.h"
#include "output/send_file.h"
#include "platform/headless/headless.h"
#include "program/startup.h"
#include "tests/support/support.h"

namespace {

// The full manuscript, made current and shown as at start; false when it
// does not pack.
bool StartFullManuscript(benchmark::State& state) {
    std::vector<std::string> lines;
    for (int n = 0; n < quire::MaxLines; ++n) lines.push_back(quire::test::PhraseLine(n));
    quire::encode::ManuscriptContent content = quire::test::TextManuscript(lines);
    content.outputPermission = 2;
    std::vector<uint8_t> areas;
    quire::encode::PackReport report;
    std::string error;
    if (!quire::encode::PackAreas(content, areas, report, error)) {
        state.SkipWithError(error.c_str());
        return false;
    }
    quire::test::FreshStart(areas);
    quire::StartUp();
    return true;
}

// Send to file: the whole manuscript to a new file each time.
void SendFullManuscriptToFile(benchmark::State& state) {
    if (!StartFullManuscript(state)) return;
    quire::test::ScratchDirectory directory;
    const std::string path = directory / "manuscript.txt";
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(path);
        quire::headless::AddKeys("w" + path + "\r");
        state.ResumeTiming();
        quire::SendToFile();
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
}
BENCHMARK(SendFullManuscriptToFile)->Unit(benchmark::kMillisecond);

// Print: the whole manuscript on the dot matrix printer, 66 lines a page, to
// an emptied PRINTER file each time.
void PrintFullManuscriptToPrinterFile(benchmark::State& state) {
    if (!StartFullManuscript(state)) return;
    quire::test::ScratchDirectory directory;
    const std::string path = directory / "printer.prn";
    quire::test::PutFile(path, "");  // the printer file must be there: it is not created
    setenv("PRINTER", path.c_str(), 1);
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::resize_file(path, 0);
        quire::headless::AddKeys("\rw\r\r\r");
        state.ResumeTiming();
        quire::PrintManuscript();
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
    unsetenv("PRINTER");
}
BENCHMARK(PrintFullManuscriptToPrinterFile)->Unit(benchmark::kMillisecond);

}  // namespace
