// The binder's cost: quire-bind run on a source of 16,800 lines that nearly
// fill both chunks (reading, parsing, encoding, packing and writing the
// areas), on the largest Markdown document that fits, with its rendering and
// its encoding apart, on the man page of less with its overstrikes, on plain
// texts with and without letters to transliterate (the difference is ICU's
// start), and the phrase compression of the GPL-3 against greedy matching.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "manuscript/areas.h"
#include "manuscript/encode.h"
#include "tests/support/support.h"
#include "tools/quire-bind/markdown.h"
#include "tools/quire-bind/source.h"

namespace {

// quire-bind of the build these benchmarks belong to.
std::string BinderPath() { return quire::test::BuildDirectory() + "/quire-bind"; }

// Runs quire-bind with its output thrown away; its exit code.
int RunBinder(const std::vector<std::string>& arguments) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> words{BinderPath()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    int status = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The processor time, in milliseconds, that the children ended so far took.
double ChildrenCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Binds the file into areas at each iteration, with the processor time of a
// bind as the counter cpu_ms.
void BindFile(benchmark::State& state, const std::string& source) {
    const quire::test::ScratchDirectory dir;
    const double before = ChildrenCpuMs();
    for (auto _ : state) {
        if (RunBinder({source, "--emit-areas", dir / "areas"}) != 0) {
            state.SkipWithError(("quire-bind failed on " + source).c_str());
            return;
        }
    }
    state.counters["cpu_ms"] = (ChildrenCpuMs() - before) / static_cast<double>(state.iterations());
}

// The man page of less as man renders it, overstrikes and all.
void BindManPageOfLess(benchmark::State& state) {
    const quire::test::ScratchDirectory dir;
    const std::string page = dir / "less.man";
    if (std::system(("MAN_KEEP_FORMATTING=1 MANWIDTH=80 man less > " + page + " 2>/dev/null").c_str()) != 0) {
        state.SkipWithError("no man page of less");
        return;
    }
    BindFile(state, page);
}
BENCHMARK(BindManPageOfLess)->Unit(benchmark::kMillisecond)->UseRealTime();

// A plain text of a hundred lines, in ASCII or with the letters of several
// scripts that code page 437 lacks, which ICU writes in Latin.
void BindPlainText(benchmark::State& state) {
    const quire::test::ScratchDirectory dir;
    const std::string path = dir / "plain.txt";
    std::string text;
    for (int n = 0; n < 100; ++n)
        text += state.range(0) == 0 ? "Zlutoucky kun, Lodz, Orsted, Moskva, Athina\n"
                                    : "Žluťoučký kůň, Łódź, Ørsted, Москва, Αθήνα\n";
    std::ofstream(path) << text;
    BindFile(state, path);
}
BENCHMARK(BindPlainText)->Arg(0)->Arg(1)->ArgName("letters")->Unit(benchmark::kMillisecond)->UseRealTime();

// A source of 16,800 lines of prose, 0 to 22 characters each, with a title,
// sections, Info lines, highlights and Tabs: about as much as both chunks hold.
std::string LongSource() {
    static const char* words[] = {"the", "licence", "of", "and",    "to",   "program", "a",
                                  "you", "work",    "in", "that",   "this", "is",      "for",
                                  "any", "with",    "or", "source", "not",  "code"};
    std::string source = "@title A long manuscript\n@info Sixteen thousand eight hundred lines\n";
    unsigned seed = 1;
    for (int n = 1; n <= quire::MaxLines; ++n) {
        if (n % 300 == 1) source += "@section Part " + std::to_string(n / 300 + 1) + "\n";
        std::string line = n % 7 == 0 ? "\t" : "";
        const size_t length = (seed = seed * 1103515245 + 12345) >> 16 & 0xFF;
        while (line.size() < length % 23)
            line += std::string(words[(seed = seed * 1103515245 + 12345) >> 16 & 0xF]) + " ";
        if (n % 5 == 0 && !line.empty()) line = "{1}" + line + "{/1}";
        source += line + "\n";
    }
    return source;
}

// Binding 16,800 lines into areas, from the command line to the file written.
void BindSixteenThousandEightHundredLines(benchmark::State& state) {
    const quire::test::ScratchDirectory dir;
    const std::string source = dir / "long.txt", areas = dir / "long.areas";
    std::ofstream(source) << LongSource();
    for (auto _ : state) {
        if (RunBinder({source, "--emit-areas", areas}) != 0) {
            state.SkipWithError("quire-bind failed on the long source");
            break;
        }
    }
    state.counters["lines"] = quire::MaxLines;
}
BENCHMARK(BindSixteenThousandEightHundredLines)->Unit(benchmark::kMillisecond)->UseRealTime();

// Markdown documentation of installed packages, joined: prose, lists, code
// blocks, tables, links and HTML.
constexpr const char* MarkdownParts[] = {"/usr/share/doc/libbenchmark-dev/benchmark/user_guide.md.gz",
                                         "/usr/share/doc/libffi8/README.md.gz", "/usr/share/doc/zstd/README.md.gz"};

// A file's text, uncompressed where it is compressed.
std::string Unpacked(const std::string& path) {
    std::string text;
    FILE* pipe = popen(("zcat -f '" + path + "'").c_str(), "r");
    if (pipe == nullptr) return text;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    pclose(pipe);
    return text;
}

// The source a Markdown document binds as, read as quire-bind reads it.
quire::bind::BoundSource ReadMarkdown(const std::string& markdown) {
    std::vector<std::string> notes;
    return quire::bind::ReadSource(quire::bind::MarkdownSource(markdown, {"large.md", {}, 80}, notes),
                                   {"large.md", {}, false, false, false, {}});
}

// True when the document binds into the two chunks.
bool Fits(const std::string& markdown) {
    const quire::bind::BoundSource bound = ReadMarkdown(markdown);
    std::vector<uint8_t> areas;
    quire::encode::PackReport report;
    std::string error;
    return bound.errorCount == 0 && quire::encode::PackAreas(bound.content, areas, report, error);
}

// The parts joined as many times as still fit: the largest Markdown document
// of them that binds (empty when they are not installed).
const std::string& LargestMarkdown() {
    static const std::string largest = [] {
        std::string base;
        for (const char* part : MarkdownParts) base += Unpacked(part) + "\n";
        std::string document;
        if (base.size() < 1000) return document;
        while (Fits(document + base)) document += base;
        return document;
    }();
    return largest;
}

// Binding the largest Markdown document into a program, as an author does;
// the processor time of quire-bind itself is the counter cpu_ms.
void BindLargestMarkdown(benchmark::State& state) {
    if (LargestMarkdown().empty()) {
        state.SkipWithError("the Markdown documentation of libbenchmark-dev, libffi-dev and zstd is missing");
        return;
    }
    const quire::test::ScratchDirectory dir;
    const std::string source = dir / "large.md", program = dir / "large";
    std::ofstream(source) << LargestMarkdown();
    rusage before{}, after{};
    getrusage(RUSAGE_CHILDREN, &before);
    for (auto _ : state) {
        if (RunBinder({source, "-o", program}) != 0) {
            state.SkipWithError("quire-bind failed on the Markdown document");
            break;
        }
    }
    getrusage(RUSAGE_CHILDREN, &after);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    state.counters["cpu_ms"] = benchmark::Counter(
        ms(after.ru_utime) + ms(after.ru_stime) - ms(before.ru_utime) - ms(before.ru_stime),
        benchmark::Counter::kAvgIterations);
    state.counters["markdown_bytes"] = static_cast<double>(LargestMarkdown().size());
}
BENCHMARK(BindLargestMarkdown)->Unit(benchmark::kMillisecond)->UseRealTime();

// Its parsing and rendering into quire source.
void RenderLargestMarkdown(benchmark::State& state) {
    std::vector<std::string> notes;
    for (auto _ : state) {
        notes.clear();
        benchmark::DoNotOptimize(quire::bind::MarkdownSource(LargestMarkdown(), {"large.md", {}, 80}, notes));
    }
}
BENCHMARK(RenderLargestMarkdown)->Unit(benchmark::kMillisecond);

// Its rendered source read, encoded and packed into areas.
void EncodeLargestMarkdown(benchmark::State& state) {
    std::vector<std::string> notes;
    const std::string source = quire::bind::MarkdownSource(LargestMarkdown(), {"large.md", {}, 80}, notes);
    for (auto _ : state) {
        const quire::bind::BoundSource bound = quire::bind::ReadSource(source, {"large.md", {}, false, false, false, {}});
        std::vector<uint8_t> areas;
        quire::encode::PackReport report;
        std::string error;
        benchmark::DoNotOptimize(quire::encode::PackAreas(bound.content, areas, report, error));
    }
    state.counters["lines"] = static_cast<double>(ReadMarkdown(LargestMarkdown()).content.lines.size());
}
BENCHMARK(EncodeLargestMarkdown)->Unit(benchmark::kMillisecond);

// The shortest encoding of every line of the GPL-3, with the bytes in and out
// and what greedy longest-match encoding gives, as counters.
void EncodeGpl3(benchmark::State& state) {
    std::ifstream file("/usr/share/common-licenses/GPL-3");
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    if (lines.empty()) {
        state.SkipWithError("/usr/share/common-licenses/GPL-3 is not installed");
        return;
    }
    size_t in = 0, out = 0, greedy = 0;
    for (auto _ : state) {
        in = out = greedy = 0;
        for (const std::string& line : lines) {
            std::string encoded, error;
            quire::encode::EncodeTextLine(line, true, encoded, error);
            in += line.size();
            out += encoded.size();
            benchmark::DoNotOptimize(encoded);
        }
    }
    for (const std::string& line : lines) greedy += quire::encode::EncodeTextLineGreedy(line).size();
    state.counters["bytes_in"] = static_cast<double>(in);
    state.counters["bytes_out"] = static_cast<double>(out);
    state.counters["greedy_out"] = static_cast<double>(greedy);
}
BENCHMARK(EncodeGpl3)->Unit(benchmark::kMillisecond);

}  // namespace
