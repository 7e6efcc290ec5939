// The race against less: build/quire and less (when installed) on the same
// texts in pseudo-terminals, taking turns, at 80x25 and 132x50. Medians of the
// start-up to the first full screen, of PgDn and Down (time, bytes, write
// calls), of a 200-PgDn session's processor time and peak memory, and of a
// 200-Down session's processor time. The start-up also races its physical
// limit: bench/limit writing quire's first screen in one write.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/pty.h"
#include "tests/support/support.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* PageDown = "\x1b[6~";
constexpr const char* LineDown = "\x1bOB";  // as the terminal sends it in keypad transmit mode

// A program in a pseudo-terminal and what it wrote.
struct Run {
    pid_t pid = -1;
    int master = -1;
    std::string output;
    Clock::time_point started, lastByte;
};

// A program that takes part, with its command line.
struct Contender {
    std::string name;
    std::vector<std::string> command;
};

// Starts the command in a pseudo-terminal of the size, in a plain environment.
bool Start(Run& run, const Contender& contender, int rows, int columns, const std::string& home) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    run.started = run.lastByte = Clock::now();
    run.pid = forkpty(&run.master, nullptr, nullptr, &size);
    if (run.pid < 0) return false;
    if (run.pid == 0) {
        clearenv();
        setenv("TERM", "xterm-256color", 1);
        setenv("LANG", "C.UTF-8", 1);
        setenv("PATH", "/usr/bin:/bin", 1);
        setenv("HOME", home.c_str(), 1);
        setenv("LESSHISTFILE", "-", 1);
        std::vector<char*> argv;
        for (const std::string& word : contender.command) argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return true;
}

// Reads what comes within the milliseconds; false when nothing did.
bool ReadFor(Run& run, int milliseconds) {
    if (!quire::bench::ReadPtyFor(run.master, run.output, milliseconds)) return false;
    run.lastByte = Clock::now();
    return true;
}

// Reads until the program has been quiet for the milliseconds, after its
// first byte (waited for up to 2 s).
void ReadUntilQuiet(Run& run, int quietMs) {
    if (!ReadFor(run, 2000)) return;
    while (ReadFor(run, quietMs)) {
    }
}

// write(2) calls the process has made (syscw of /proc/PID/io).
long WriteCalls(pid_t pid) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    for (std::string line; std::getline(io, line);)
        if (line.rfind("syscw:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// The program's own peak resident memory (VmHWM of /proc/PID/status), -1
// when it cannot be read. ru_maxrss will not do: it also holds the resident
// size the child had before exec, that is the benchmark's own image.
double PeakKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6));
    return -1;
}

// Processor time and peak memory of a finished program.
struct Usage {
    double processorMs = 0;
    double peakKiB = 0;
};

// Ends the program and collects what it used.
Usage Finish(Run& run) {
    Usage usage;
    if (run.pid > 0) {
        const double peakKiB = PeakKiB(run.pid);
        kill(run.pid, SIGTERM);
        int status = 0;
        rusage used{};
        wait4(run.pid, &status, 0, &used);
        usage.processorMs = (used.ru_utime.tv_sec + used.ru_stime.tv_sec) * 1000.0 +
                            (used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1000.0;
        usage.peakKiB = peakKiB >= 0 ? peakKiB : static_cast<double>(used.ru_maxrss);
    }
    if (run.master >= 0) close(run.master);
    run = {};
    return usage;
}

// One key's answer: time to its last byte, bytes and write calls.
struct Step {
    double ms = 0, bytes = 0, writes = 0;
};

// Sends the key and waits for the whole answer.
Step Press(Run& run, const char* key) {
    run.output.clear();
    const long writesBefore = WriteCalls(run.pid);
    const Clock::time_point sent = Clock::now();
    if (write(run.master, key, std::char_traits<char>::length(key)) < 0) return {};
    ReadUntilQuiet(run, 30);
    Step step;
    step.ms = std::chrono::duration<double, std::milli>(run.lastByte - sent).count();
    if (run.output.empty()) step.ms = 0;
    step.bytes = static_cast<double>(run.output.size());
    step.writes = static_cast<double>(WriteCalls(run.pid) - writesBefore);
    return step;
}

// Everything measured of one program on one text at one size.
struct Figures {
    std::vector<double> limitMs;     // the limit's start-up on quire's first screen
    int limitScreensDiffering = 0;  // times its screen was not quire's, byte for byte
    std::vector<double> startMs, pageMs, pageBytes, pageWrites, lineMs, lineBytes, lineWrites;
    std::vector<double> sessionMs, sessionKiB, lineSessionMs;
};

// Records one key's answer among the figures.
void Record(const Step& step, std::vector<double>& ms, std::vector<double>& bytes,
            std::vector<double>& writes) {
    ms.push_back(step.ms);
    bytes.push_back(step.bytes);
    writes.push_back(step.writes);
}

// The time from a start to the last byte of the first screen.
double StartMs(const Run& run) { return std::chrono::duration<double, std::milli>(run.lastByte - run.started).count(); }

// The limit's start-up on the first screen quire wrote, recorded among quire's figures.
void MeasureLimit(const std::string& screen, int rows, int columns, const std::string& home, Figures& quire) {
    Run run;
    if (!Start(run, {"limit", {QUIRE_LIMIT, screen}}, rows, columns, home)) return;
    ReadUntilQuiet(run, 60);
    quire.limitMs.push_back(StartMs(run));
    quire.limitScreensDiffering += run.output != screen;
    Finish(run);
}

// Start-up of each program, one after the other, and of the limit, then three PgDn and ten
// Down, the programs taking turns key by key and who goes first changing:
// a Down's answer comes within a few microseconds of the pty's own round
// trip, so both must meet the machine in the same state, and three would
// leave the medians to chance.
void MeasureKeys(const std::vector<Contender>& contenders, int rows, int columns, const std::string& home,
                 std::vector<Figures>& figures) {
    std::vector<Run> runs(contenders.size());
    for (size_t c = 0; c < contenders.size(); ++c) {
        if (!Start(runs[c], contenders[c], rows, columns, home)) {
            for (Run& run : runs) Finish(run);
            return;
        }
        ReadUntilQuiet(runs[c], 60);
        figures[c].startMs.push_back(StartMs(runs[c]));
    }
    MeasureLimit(runs[0].output, rows, columns, home, figures[0]);
    const auto inTurn = [&](int presses, const char* key, auto record) {
        for (int n = 0; n < presses; ++n)
            for (size_t turn = 0; turn < runs.size(); ++turn) {
                const size_t c = (turn + n) % runs.size();
                record(figures[c], Press(runs[c], key));
            }
    };
    inTurn(3, PageDown,
           [](Figures& f, const Step& step) { Record(step, f.pageMs, f.pageBytes, f.pageWrites); });
    inTurn(10, LineDown,
           [](Figures& f, const Step& step) { Record(step, f.lineMs, f.lineBytes, f.lineWrites); });
    for (Run& run : runs) Finish(run);
}

// A session of 200 of the key, one every 5 ms or as soon as the last is
// answered: what the program used.
Usage MeasureSession(const Contender& contender, int rows, int columns, const std::string& home,
                     const char* key) {
    Run run;
    if (!Start(run, contender, rows, columns, home)) return {};
    ReadUntilQuiet(run, 60);
    for (int n = 0; n < 200; ++n) {
        if (write(run.master, key, std::char_traits<char>::length(key)) < 0) break;
        const Clock::time_point next = Clock::now() + std::chrono::milliseconds(5);
        while (Clock::now() < next) {
            int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count());
            ReadFor(run, std::max(left, 1));
        }
    }
    return Finish(run);
}

// The median of the values (0 when there are none).
double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The pty's own round trip, the least a key's answer can take: the median
// time for cat in raw mode to send back a Down key.
double RoundTripMs(const std::string& home) {
    Run run;
    const Contender echo{"cat", {"/bin/sh", "-c", "stty raw -echo && echo ready && exec cat"}};
    if (!Start(run, echo, 25, 80, home)) return 0;
    ReadUntilQuiet(run, 60);
    std::vector<double> times;
    for (int n = 0; n < 50; ++n) times.push_back(Press(run, LineDown).ms);
    Finish(run);
    return Median(times);
}

// A number with so many decimals.
std::string Fixed(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// One row of the table: the figure for each program and quire / less.
void PrintRow(const std::string& step, const std::vector<double>& medians, int decimals) {
    std::printf("  %-30s", step.c_str());
    for (double median : medians) std::printf(" %12s", Fixed(median, decimals).c_str());
    if (medians.size() == 2 && medians[1] > 0)
        std::printf(" %10s", Fixed(medians[0] / medians[1], 2).c_str());
    std::printf("\n");
}

// The table of one text at one size.
void PrintTable(const std::string& heading, const std::vector<Contender>& contenders,
                const std::vector<Figures>& figures) {
    std::printf("\n%s\n  %-30s", heading.c_str(), "step (medians)");
    for (const Contender& contender : contenders) std::printf(" %12s", contender.name.c_str());
    if (contenders.size() == 2) std::printf(" %10s", "quire/less");
    std::printf("\n");
    const auto row = [&](const std::string& step, std::vector<double> Figures::*values, int decimals) {
        std::vector<double> medians;
        for (const Figures& f : figures) medians.push_back(Median(f.*values));
        PrintRow(step, medians, decimals);
    };
    row("start-up to first screen, ms", &Figures::startMs, 2);
    row("PgDn, ms", &Figures::pageMs, 3);
    row("PgDn, bytes", &Figures::pageBytes, 0);
    row("PgDn, write() calls", &Figures::pageWrites, 0);
    row("Down, ms", &Figures::lineMs, 3);
    row("Down, bytes", &Figures::lineBytes, 0);
    row("Down, write() calls", &Figures::lineWrites, 0);
    row("200 x PgDn, processor ms", &Figures::sessionMs, 1);
    row("200 x PgDn, peak memory KiB", &Figures::sessionKiB, 0);
    row("200 x Down, processor ms", &Figures::lineSessionMs, 1);
    const Figures& quire = figures.front();
    const double limit = Median(quire.limitMs);
    if (limit > 0)
        std::printf("  start-up against its limit: %s ms, quire/limit %s%s\n", Fixed(limit, 2).c_str(),
                    Fixed(Median(quire.startMs) / limit, 2).c_str(),
                    quire.limitScreensDiffering ? " (its screen was not quire's)" : "");
}

// A text as both programs read it: printable ASCII, no page marks, no line a
// binder would take for markup.
std::vector<std::string> PlainLines(std::istream& in) {
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        std::string plain;
        for (unsigned char c : line) plain += c >= 0x20 && c < 0x7F && c != '~' ? static_cast<char>(c) : ' ';
        if (plain.rfind("[X", 0) == 0 || plain.rfind("-C-", 0) == 0 || plain.rfind("@", 0) == 0)
            plain = " " + plain;
        plain.resize(std::min<size_t>(plain.size(), 200));
        lines.push_back(plain);
    }
    return lines;
}

// The less man page as man renders it, 80 columns wide.
std::vector<std::string> LessManPage(const std::string& directory) {
    const std::string file = directory + "/less-man.txt";
    const std::string command = "MANWIDTH=80 LANG=C man -P cat less 2>/dev/null | col -bx > " + file;
    if (std::system(command.c_str()) != 0) return {};
    std::ifstream in(file);
    return PlainLines(in);
}

// Lines of words drawn from a fixed list, each as wide as given.
std::vector<std::string> WordLines(int count, size_t width) {
    static const char* const Words[] = {"quire",   "page",   "margin", "ink",    "binding", "folio",
                                        "leaf",    "vellum", "text",   "scribe", "line",    "gloss",
                                        "rubric",  "codex",  "verso",  "recto",  "quill",   "column",
                                        "chapter", "index",  "spine",  "press",  "type",    "serif"};
    std::vector<std::string> lines;
    uint32_t seed = 12345;
    for (int n = 0; n < count; ++n) {
        std::string line = std::to_string(n + 1) + ".";
        while (line.size() < width) {
            seed = seed * 1103515245u + 12345u;
            line += " ";
            line += Words[(seed >> 16) % (sizeof Words / sizeof *Words)];
        }
        line.resize(width);
        lines.push_back(line);
    }
    return lines;
}

// Writes the lines to the file, ends each with LF.
void WriteLines(const std::string& file, const std::vector<std::string>& lines) {
    std::ofstream out(file, std::ios::binary);
    for (const std::string& line : lines) out << line << '\n';
}

// The lines as a binder's source: every brace written as a brace.
void WriteSource(const std::string& file, const std::vector<std::string>& lines) {
    std::ofstream out(file, std::ios::binary);
    for (const std::string& line : lines) {
        for (char c : line) {
            if (c == '{') {
                out << "{{}";
            } else {
                out << c;
            }
        }
        out << '\n';
    }
}

// Binds the lines into a viewer with quire-bind; false when they do not fit.
bool Bind(const std::string& build, const std::vector<std::string>& lines, const std::string& program) {
    const std::string source = program + ".txt";
    WriteSource(source, lines);
    const std::string command = "'" + build + "/quire-bind' '" + source + "' --viewer '" + build +
                                "/quire' -o '" + program + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// 3,568 lines as wide as the two chunks allow.
std::vector<std::string> FillingLines(const std::string& build, const std::string& program) {
    size_t low = 10, high = 200;  // low fits, high does not
    while (high - low > 1) {
        size_t middle = (low + high) / 2;
        (Bind(build, WordLines(3568, middle), program) ? low : high) = middle;
    }
    return WordLines(3568, low);
}

// The path of less, or empty when it is not installed.
std::string LessPath() {
    for (const char* path : {"/usr/bin/less", "/bin/less"})
        if (access(path, X_OK) == 0) return path;
    return {};
}

// Runs of each program on each text at each size, taking turns.
int Race() {
    const std::string build = quire::test::BuildDirectory();
    if (access((build + "/quire").c_str(), X_OK) != 0 || access((build + "/quire-bind").c_str(), X_OK) != 0) {
        std::fprintf(stderr, "race: no quire and quire-bind in %s\n", build.c_str());
        return 1;
    }
    const char* runsText = std::getenv("RACE_RUNS");
    const int runs = runsText ? std::max(1, std::atoi(runsText)) : 20;
    quire::test::ScratchDirectory scratch;
    const std::string less = LessPath();
    if (less.empty()) std::printf("less is not installed: quire's figures alone\n");

    struct Text {
        std::string name, file, program;
        size_t lines = 0;
    };
    std::vector<Text> texts;
    std::vector<std::string> manPage = LessManPage(scratch.path);
    if (!manPage.empty()) {
        Text text{"the less man page", scratch / "less-man.plain", scratch / "quire-man", manPage.size()};
        WriteLines(text.file, manPage);
        if (Bind(build, manPage, text.program)) texts.push_back(text);
    } else {
        std::printf("man cannot render the less man page: that text is left out\n");
    }
    Text filling{"a text filling both chunks", scratch / "filling.plain", scratch / "quire-filling", 3568};
    std::vector<std::string> fillingLines = FillingLines(build, filling.program);
    WriteLines(filling.file, fillingLines);
    if (Bind(build, fillingLines, filling.program)) texts.push_back(filling);

    std::printf("quire against less, TERM=xterm-256color, %d runs in turn (200-key sessions: %d of each)\n",
                runs, std::max(1, runs / 4));
    std::printf("the pty's own round trip (cat sending a key back): %.3f ms\n", RoundTripMs(scratch.path));
    for (const Text& text : texts) {
        for (const auto& [rows, columns] : {std::pair{25, 80}, std::pair{50, 132}}) {
            std::vector<Contender> contenders = {{"quire", {text.program}}};
            if (!less.empty()) contenders.push_back({"less", {less, text.file}});
            std::vector<Figures> figures(contenders.size());
            for (int run = 0; run < runs; ++run)
                MeasureKeys(contenders, rows, columns, scratch.path, figures);
            for (int run = 0; run < std::max(1, runs / 4); ++run)
                for (size_t c = 0; c < contenders.size(); ++c) {
                    const Usage paging = MeasureSession(contenders[c], rows, columns, scratch.path, PageDown);
                    figures[c].sessionMs.push_back(paging.processorMs);
                    figures[c].sessionKiB.push_back(paging.peakKiB);
                    const Usage lines = MeasureSession(contenders[c], rows, columns, scratch.path, LineDown);
                    figures[c].lineSessionMs.push_back(lines.processorMs);
                }
            PrintTable(std::to_string(columns) + "x" + std::to_string(rows) + ", " + text.name + " (" +
                           std::to_string(text.lines) + " lines)",
                       contenders, figures);
        }
    }
    return 0;
}

}  // namespace

// Runs the race and prints its tables.
int main() { return Race(); }
