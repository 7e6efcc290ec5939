// The terminal backend on the real viewer in a pseudo-terminal: processor time
// used while it waits for a key, its resident memory, how soon a lone Esc and
// a page key are answered, and how many bytes a page costs the terminal.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "manuscript/encode.h"
#include "bench/pty.h"
#include "tests/support/support.h"

namespace {

using Clock = std::chrono::steady_clock;

// build/quire of the build these benchmarks belong to.
std::string QuirePath() { return quire::test::BuildDirectory() + "/quire"; }

// A viewer running in an 80x25 pseudo-terminal, and what it wrote.
struct Viewer {
    pid_t pid = -1;
    int master = -1;
    std::string output;
};

// Starts the program in the pseudo-terminal as a user's shell would.
bool Start(Viewer& viewer, const std::string& program) {
    if (access(program.c_str(), X_OK) != 0) return false;
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    viewer.pid = forkpty(&viewer.master, nullptr, nullptr, &size);
    if (viewer.pid < 0) return false;
    if (viewer.pid == 0) {
        setenv("TERM", "xterm-256color", 1);
        setenv("LANG", "C.UTF-8", 1);
        for (const char* name : {"LC_ALL", "LC_CTYPE", "LINES", "COLUMNS", "NO_COLOR"}) unsetenv(name);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return true;
}

// Ends the viewer and closes its terminal.
void Stop(Viewer& viewer) {
    if (viewer.pid > 0) {
        kill(viewer.pid, SIGKILL);
        waitpid(viewer.pid, nullptr, 0);
    }
    if (viewer.master >= 0) close(viewer.master);
    viewer = {};
}

// Reads what the viewer writes within the milliseconds; false when nothing came.
bool ReadFor(Viewer& viewer, int milliseconds) {
    return quire::bench::ReadPtyFor(viewer.master, viewer.output, milliseconds);
}

// Reads until the viewer has been quiet for the milliseconds (5 s at most).
void ReadUntilQuiet(Viewer& viewer, int quietMs) {
    Clock::time_point deadline = Clock::now() + std::chrono::seconds(5);
    while (ReadFor(viewer, quietMs) && Clock::now() < deadline) {
    }
}

// Reads until the text has come (5 s at most); false when it did not.
bool ReadUntil(Viewer& viewer, std::string_view text) {
    Clock::time_point deadline = Clock::now() + std::chrono::seconds(5);
    while (viewer.output.find(text) == std::string::npos) {
        if (Clock::now() >= deadline) return false;
        ReadFor(viewer, 100);
    }
    return true;
}

// Processor time (user + system) the process has used, in clock ticks.
long ProcessorTicks(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));  // the name may hold blanks
    std::string field;
    long utime = 0, stime = 0;
    for (int n = 3; fields >> field; ++n) {  // fields count from 1; the state is field 3
        if (n == 14) utime = std::stol(field);
        if (n == 15) stime = std::stol(field);
    }
    return utime + stime;
}

// Resident memory of the process in KiB (VmRSS).
long ResidentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// build/quire waits for a key for 2 s: the processor time it uses meanwhile
// (expected 0 ticks) and its resident memory (expected under 8 MiB).
void ViewerWaitingForAKey(benchmark::State& state) {
    Viewer viewer;
    if (!Start(viewer, QuirePath())) {
        state.SkipWithError("cannot start build/quire");
        return;
    }
    ReadUntilQuiet(viewer, 300);
    long ticks = 0;
    for (auto _ : state) {
        long before = ProcessorTicks(viewer.pid);
        poll(nullptr, 0, 2000);
        ticks = ProcessorTicks(viewer.pid) - before;
    }
    state.counters["idle_cpu_ticks"] = static_cast<double>(ticks);
    state.counters["idle_cpu_ms"] = ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    state.counters["rss_KiB"] = static_cast<double>(ResidentKiB(viewer.pid));
    state.counters["first_screen_bytes"] = static_cast<double>(viewer.output.size());
    Stop(viewer);
}
BENCHMARK(ViewerWaitingForAKey)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A viewer of 400 numbered lines without sections, bound into a copy of
// build/quire, so that the page keys page and no menu comes first.
struct PagedViewer {
    quire::test::ScratchDirectory directory;
    Viewer viewer;
};

// Binds the lines and starts the copy; false with the state's error set.
bool StartPaged(benchmark::State& state, PagedViewer& paged) {
    std::vector<std::string> lines;
    for (int n = 1; n <= 400; ++n)
        lines.push_back("Line " + std::to_string(n) + ": the text of the manuscript");
    std::vector<uint8_t> areas = quire::test::BuildAreas(quire::test::TextManuscript(lines));
    std::string program = paged.directory / "quire", error;
    if (!quire::encode::BindIntoExecutable(QuirePath(), program, areas, error) ||
        !Start(paged.viewer, program)) {
        state.SkipWithError(("cannot bind or start the viewer: " + error).c_str());
        return false;
    }
    ReadUntilQuiet(paged.viewer, 300);
    return true;
}


// From a lone Esc to the quit question on the terminal: the escape delay
// (25 ms) and the drawing.
void LoneEscAnswered(benchmark::State& state) {
    PagedViewer paged;
    if (!StartPaged(state, paged)) return;
    for (auto _ : state) {
        paged.viewer.output.clear();
        Clock::time_point sent = Clock::now();
        if (write(paged.viewer.master, "\x1b", 1) != 1 || !ReadUntil(paged.viewer, "Quit?")) {
            state.SkipWithError("no quit question");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - sent).count());
        if (write(paged.viewer.master, "n", 1) != 1) break;
        ReadUntilQuiet(paged.viewer, 30);
    }
    Stop(paged.viewer);
}
BENCHMARK(LoneEscAnswered)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

// PgDn and PgUp in turn: the time from the key to the whole new page on the
// terminal (its last byte), and the bytes a page of plain text costs.
void PageKeyAnswered(benchmark::State& state) {
    PagedViewer paged;
    if (!StartPaged(state, paged)) return;
    size_t bytes = 0;
    bool down = true;
    for (auto _ : state) {
        paged.viewer.output.clear();
        Clock::time_point sent = Clock::now(), last = sent;
        if (write(paged.viewer.master, down ? "\x1b[6~" : "\x1b[5~", 4) != 4) break;
        while (ReadFor(paged.viewer, paged.viewer.output.empty() ? 5000 : 30)) last = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(last - sent).count());
        bytes += paged.viewer.output.size();
        down = !down;
    }
    state.counters["bytes_per_page"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
    Stop(paged.viewer);
}
BENCHMARK(PageKeyAnswered)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
