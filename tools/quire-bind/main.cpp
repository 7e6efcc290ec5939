// quire-bind's command line: binding a source or an areas file into a copy of
// the viewer, writing the areas alone, writing a bound manuscript's source
// back, and viewing a source at once. Reports go to standard output, faults to
// standard error; no output ever replaces an input.
#include <elf.h>
#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "manuscript/areas.h"
#include "manuscript/encode.h"
#include "platform/temporary_file.h"
#include "tools/quire-bind/dump.h"
#include "tools/quire-bind/files.h"
#include "tools/quire-bind/markdown.h"
#include "tools/quire-bind/markup.h"
#include "tools/quire-bind/source.h"
#include "tools/quire-bind/view.h"

namespace quire::bind {

namespace {

constexpr int ExitFault = 1;
constexpr int ExitUsage = 2;

// The most a source can be: 16,800 lines of 255 characters, each written with
// up to six bytes ({#xB3}), with their line ends, stay below it.
constexpr InputKind Source{"a source", 32u << 20};
// Far above any viewer build; a file larger than this is not one.
constexpr InputKind Viewer{"a viewer", 64u << 20};
constexpr InputKind AreasFile{"an areas file", AreasSize, true};
constexpr InputKind Dumped{"a bound program or areas file", 64u << 20};

constexpr std::string_view Usage =
    R"(Usage: quire-bind SOURCE -o PROGRAM [--viewer VIEWER] [SOURCE OPTIONS]
       quire-bind SOURCE --emit-areas AREAS [SOURCE OPTIONS]
       quire-bind --view SOURCE [SCHEME] [--viewer VIEWER] [SOURCE OPTIONS]
       quire-bind --areas AREAS -o PROGRAM [--viewer VIEWER]
       quire-bind --dump PROGRAM-or-AREAS [-o SOURCE]

Binds a manuscript into a copy of the quire viewer. SOURCE is a UTF-8 text
file, or - for standard input; plain prose needs no markup. Directives on
lines that begin with "@", highlights {1}..{/1}, bytes by number {#179} or
{#xB3} and screen pictures are described in quire-bind(1) and in the
authoring guide (authoring.md).

  -o FILE                the program to write; with --dump, the source to write
                         (standard output without -o, or with -o -)
  --viewer VIEWER        the viewer to copy (default: quire beside quire-bind)
  --view SOURCE [SCHEME] read SOURCE now: bound into a private temporary viewer
                         run in colour scheme SCHEME, removed once started;
                         the viewer's exit status is quire-bind's
  --emit-areas FILE      write the 165,984 bytes of manuscript areas to FILE
  --areas FILE           bind an existing areas file unchanged, not a source
  --dump FILE            write the source of a bound program or areas file
  -h, --help             show this help and stop

Source options:
  --sections-from REGEX  every text line that REGEX (POSIX extended) matches
                         begins a section, titled by the first group in
                         parentheses, or by the whole line when there is none
  --keep-tabs            a Tab stays the viewer's Tab of 8 blank columns
                         (default: spaces up to the next multiple of 8)
  --fold                 typographic characters that code page 437 lacks
                         (dashes, curly quotes, ..., bullets, EUR) become their
                         nearest form there instead of being faults
  --from markdown|quire  what SOURCE is written in (default: Markdown for a
                         name ending .md, .markdown or .mdown, else quire's
                         source format)
  --title TITLE          Markdown: the manuscript's title (default: the front
                         matter's, else the first top heading)
  --width N              Markdown: the columns paragraphs fill, 20 to 80
                         (default 80)

Exit status: 0 when done, 1 when the manuscript or a file fails, 2 for a
command line it cannot use; with --view, the viewer's. Files are written whole
or not at all, and never over an input.
)";

struct CommandLine {
    std::string source, output, viewer, areas, emitAreas, dump, sectionsFrom, view, scheme, from, title, width;
    bool help = false, keepTabs = false, fold = false;
};

// A message or name as it may reach the terminal: file names from the command
// line may hold control characters too, and are shown as the source's are.
std::string Printable(std::string_view text) { return QuotedSource(text, SIZE_MAX); }

// Prints a usage fault and gives the usage exit code.
int UsageFault(const std::string& message) {
    std::fprintf(stderr, "quire-bind: %s\nTry 'quire-bind --help'.\n", Printable(message).c_str());
    return ExitUsage;
}

// Prints a fault and gives the fault exit code.
int Fault(const std::string& message) {
    std::fprintf(stderr, "quire-bind: %s\n", Printable(message).c_str());
    return ExitFault;
}

// Reads the arguments into the command line; false with error on a bad one.
bool ReadArguments(int argc, char** argv, CommandLine& line, std::string& error) {
    struct Valued {
        std::string_view name;
        std::string* value;
    };
    const Valued valued[] = {{"-o", &line.output},
                             {"--output", &line.output},
                             {"--viewer", &line.viewer},
                             {"--areas", &line.areas},
                             {"--emit-areas", &line.emitAreas},
                             {"--dump", &line.dump},
                             {"--view", &line.view},
                             {"--sections-from", &line.sectionsFrom},
                             {"--from", &line.from},
                             {"--title", &line.title},
                             {"--width", &line.width}};
    struct Flag {
        std::string_view name;
        bool* value;
    };
    const Flag flags[] = {
        {"-h", &line.help}, {"--help", &line.help}, {"--keep-tabs", &line.keepTabs}, {"--fold", &line.fold}};
    bool optionsEnded = false;
    std::vector<std::string> plain;
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        if (optionsEnded || !argument.starts_with('-') || argument == "-") {
            plain.emplace_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        bool flagged = false;
        for (const Flag& flag : flags) flagged = flagged || (flag.name == argument && (*flag.value = true));
        if (flagged) continue;
        const size_t equals = argument.find('=');
        const std::string_view name = argument.substr(0, equals);
        const Valued* option = nullptr;
        for (const Valued& candidate : valued)
            if (candidate.name == name) option = &candidate;
        if (option == nullptr) {
            error = "unknown option " + std::string(argument);
            return false;
        }
        if (equals != std::string_view::npos) {
            *option->value = argument.substr(equals + 1);
        } else if (i + 1 < argc) {
            *option->value = argv[++i];
        } else {
            error = std::string(name) + " needs a value";
            return false;
        }
        if (option->value->empty()) {
            error = std::string(name) + " needs a value";
            return false;
        }
    }
    if (plain.size() > 1) {
        error = std::string(line.view.empty() ? "one SOURCE only" : "one SCHEME only") + " (\"" + plain[0] +
                "\" and \"" + plain[1] + "\")";
        return false;
    }
    if (!plain.empty()) (line.view.empty() ? line.source : line.scheme) = plain[0];
    return true;
}

// True when the source is Markdown: --from markdown, or without --from a name
// ending .md, .markdown or .mdown, in capitals or not (README.MD).
bool IsMarkdown(const CommandLine& line, std::string_view path) {
    if (!line.from.empty()) return line.from == "markdown";
    std::string name(path.substr(path.find_last_of('/') + 1));
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (std::string_view ending : {".md", ".markdown", ".mdown"})
        if (name.ends_with(ending)) return true;
    return false;
}

// True when --width gives a number of columns that Markdown can be rendered to.
bool WidthInRange(const std::string& width) {
    if (width.size() > 2 || width.find_first_not_of("0123456789") != std::string::npos) return false;
    const int columns = std::stoi(width);
    return columns >= MarkdownNarrowest && columns <= MarkdownWidth;
}

// Checks that the command line asks for one thing the binder can do.
bool CheckCombination(const CommandLine& line, std::string& error) {
    const int inputs = !line.source.empty() + !line.areas.empty() + !line.dump.empty() + !line.view.empty();
    const bool sourceOptions = !line.sectionsFrom.empty() || line.keepTabs || line.fold || !line.from.empty() ||
                               !line.title.empty() || !line.width.empty();
    if (inputs != 1) {
        error = inputs == 0 ? "give a SOURCE, --view SOURCE, --areas FILE or --dump FILE"
                            : "give only one of SOURCE, --view SOURCE, --areas FILE and --dump FILE";
    } else if (!line.dump.empty() && (!line.viewer.empty() || !line.emitAreas.empty() || sourceOptions)) {
        error = "--dump takes only -o";
    } else if (!line.areas.empty() && (!line.emitAreas.empty() || sourceOptions)) {
        error = "--areas takes only -o and --viewer";
    } else if (!line.view.empty() && (!line.output.empty() || !line.emitAreas.empty())) {
        error = "--view writes no file: it takes no -o or --emit-areas";
    } else if (line.view.empty() && line.dump.empty() && line.output.empty() && line.emitAreas.empty()) {
        error = "say where to write: -o PROGRAM or --emit-areas FILE";
    } else if (!line.viewer.empty() && line.output.empty() && line.view.empty()) {
        error = "--viewer is used only with -o PROGRAM or --view";
    } else if (!line.from.empty() && line.from != "markdown" && line.from != "quire") {
        error = "--from takes markdown or quire, not " + line.from;
    } else if ((!line.title.empty() || !line.width.empty()) &&
               !IsMarkdown(line, line.view.empty() ? line.source : line.view)) {
        error = "--title and --width are for a Markdown source";
    } else if (!line.width.empty() && !WidthInRange(line.width)) {
        error = "--width takes " + std::to_string(MarkdownNarrowest) + " to " + std::to_string(MarkdownWidth) +
                " columns, not " + line.width;
    }
    return error.empty();
}

// Reads the viewer named or found beside quire-bind.
bool ReadViewer(const CommandLine& line, InputFile& viewer, std::string& error) {
    const std::string path = line.viewer.empty() ? ProgramDirectory() + "/quire" : line.viewer;
    if (line.viewer.empty() && access(path.c_str(), F_OK) != 0) {
        error = "there is no viewer beside quire-bind (" + path + "); name one with --viewer";
        return false;
    }
    return ReadInput(path, Viewer, viewer, error);
}

// Checks every output against the inputs before anything is written; the
// targets are the files to replace, in the order of the outputs.
bool CheckOutputs(const std::vector<const std::string*>& outputs, std::vector<FileIdentity> inputs,
                  std::vector<std::string>& targets, std::string& error) {
    inputs.push_back(RunningBinder());
    targets.assign(outputs.size(), {});
    for (size_t k = 0; k < outputs.size(); ++k)
        if (!outputs[k]->empty() && !CheckOutput(*outputs[k], inputs, targets[k], error)) return false;
    // The second would replace the first, which would then be reported written.
    if (outputs.size() == 2 && !outputs[0]->empty() && !outputs[1]->empty() &&
        SameOutputFile(targets[0], targets[1])) {
        error =
            "the two outputs " + *outputs[0] + " and " + *outputs[1] + " are the same file; nothing written";
        return false;
    }
    return true;
}

// The bytes of a file as the executable image they hold.
std::span<uint8_t> Image(std::string& bytes) {
    return {reinterpret_cast<uint8_t*>(bytes.data()), bytes.size()};
}

// The view of a byte vector as a string.
std::string_view Bytes(const std::vector<uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// What binding a source gathers: the source and viewer read, the bound source
// and its areas.
struct SourceBinding {
    InputFile source, viewer;
    BoundSource bound;
    std::vector<uint8_t> areas;
    encode::PackReport report;
};

// Prints the source's faults, up to the number kept, and how many more there are.
void PrintSourceFaults(const BoundSource& bound, const std::string& name) {
    for (const std::string& error : bound.errors) std::fprintf(stderr, "%s\n", Printable(error).c_str());
    if (bound.errorCount > bound.errors.size())
        std::fprintf(stderr, "... and %zu faults more\n", bound.errorCount - bound.errors.size());
    const std::vector<std::string> folded = FoldSummary(bound.folds);
    if (!folded.empty()) std::fprintf(stderr, "%s: folded into code page 437:\n", Printable(name).c_str());
    for (const std::string& kind : folded) std::fprintf(stderr, "  %s\n", kind.c_str());
}

// Prints what binding the source did: its lines, sections and bytes.
void PrintReport(const std::string& name, const BoundSource& bound, const encode::PackReport& report) {
    const encode::ManuscriptContent& content = bound.content;
    std::printf("%s: %s lines, %zu sections, %zu section titles, %zu Info lines\n", Printable(name).c_str(),
                CountText(content.lines.size()).c_str(), content.sectionLines.size(),
                content.sectionTitles.size(), content.infoLines.size());
    const double share = bound.plainBytes == 0 ? 100.0
                                               : 100.0 * static_cast<double>(bound.encodedBytes) /
                                                     static_cast<double>(bound.plainBytes);
    std::printf("  line bytes: %s before phrase compression, %s after (%.1f%%)%s\n",
                CountText(bound.plainBytes).c_str(), CountText(bound.encodedBytes).c_str(), share,
                content.phraseCompression ? "" : "; compression is off");
    for (int chunk = 0; chunk < 2; ++chunk) {
        std::printf("  chunk %d: %s bytes used, %s left\n", chunk + 1,
                    CountText(report.chunkBytes[chunk]).c_str(),
                    CountText(ChunkSize - report.chunkBytes[chunk]).c_str());
    }
}

// Renders a Markdown source into the source text it binds as, saying so on
// standard error, with the notes of the rendering.
void RenderMarkdown(const CommandLine& line, const std::string& name, std::string& bytes) {
    const MarkdownOptions options{name, line.title, line.width.empty() ? MarkdownWidth : std::stoi(line.width)};
    std::fprintf(stderr, "%s: read as Markdown\n", Printable(name).c_str());
    std::vector<std::string> notes;
    bytes = MarkdownSource(bytes, options, notes);
    for (const std::string& note : notes) std::fprintf(stderr, "%s\n", Printable(note).c_str());
}

// Reads and binds the source into its areas; false when it has faults.
bool ReadAndPack(const CommandLine& line, const std::string& path, SourceBinding& binding) {
    std::string error;
    if (!ReadInput(path, Source, binding.source, error)) {
        Fault(error);
        return false;
    }
    const std::string& name = binding.source.identity.name;
    const bool markdown = IsMarkdown(line, path);
    if (markdown) RenderMarkdown(line, name, binding.source.bytes);
    BoundSource& bound = binding.bound;
    bound = ReadSource(binding.source.bytes, {name, line.sectionsFrom, line.fold || markdown, line.keepTabs});
    binding.source.bytes = {};
    PrintSourceFaults(bound, name);
    if (bound.errorCount > 0) error = "nothing written";
    if (error.empty() && !encode::PackAreas(bound.content, binding.areas, binding.report, error))
        error = name + ": " + error;
    if (!error.empty()) Fault(error);
    return error.empty();
}

// Finishes a run that wrote files: its report must reach standard output too.
int Finish() {
    std::string error;
    return CloseStandardOutput(error) ? 0 : Fault(error);
}

// Reads the source and writes its areas or program.
int BindSource(const CommandLine& line) {
    SourceBinding binding;
    std::string error;
    std::vector<std::string> targets;
    if (!line.output.empty() && !ReadViewer(line, binding.viewer, error)) return Fault(error);
    if (!ReadAndPack(line, line.source, binding)) return ExitFault;
    if (!CheckOutputs({&line.emitAreas, &line.output}, {binding.source.identity, binding.viewer.identity},
                      targets, error) ||
        (!line.emitAreas.empty() &&
         !encode::ReplaceFile(targets[0], Bytes(binding.areas), NewFileMode(), error)) ||
        (!line.output.empty() &&
         (!encode::WriteAreasIntoImage(Image(binding.viewer.bytes), binding.areas,
                                       binding.viewer.identity.name, error) ||
          !encode::ReplaceFile(targets[1], binding.viewer.bytes, binding.viewer.mode, error))))
        return Fault(error);
    PrintReport(binding.source.identity.name, binding.bound, binding.report);
    for (const std::string* written : {&line.emitAreas, &line.output})
        if (!written->empty()) std::printf("wrote %s\n", Printable(*written).c_str());
    return Finish();
}

// Binds an existing areas file unchanged.
int BindAreasFile(const CommandLine& line) {
    InputFile areas, viewer;
    std::vector<std::string> targets;
    std::string error;
    if (!ReadInput(line.areas, AreasFile, areas, error) || !ReadViewer(line, viewer, error) ||
        !CheckOutputs({&line.output}, {areas.identity, viewer.identity}, targets, error) ||
        !encode::WriteAreasIntoImage(Image(viewer.bytes), Image(areas.bytes), viewer.identity.name, error) ||
        !encode::ReplaceFile(targets[0], viewer.bytes, viewer.mode, error))
        return Fault(error);
    std::printf("wrote %s\n", Printable(line.output).c_str());
    return Finish();
}

// Writes the source form of a bound program or an areas file.
int DumpFile(const CommandLine& line) {
    InputFile input;
    std::string error;
    if (!ReadInput(line.dump, Dumped, input, error)) return Fault(error);
    std::vector<uint8_t> areas;
    if (input.bytes.size() == AreasSize && !input.bytes.starts_with(std::string_view(ELFMAG, SELFMAG))) {
        areas.assign(input.bytes.begin(), input.bytes.end());
    } else if (!encode::ReadAreasFromImage(Image(input.bytes), line.dump, areas, error)) {
        return Fault(error);
    }
    std::vector<std::string> warnings;
    const std::string source = DumpSource(areas.data(), warnings);
    for (const std::string& warning : warnings)
        std::fprintf(stderr, "quire-bind: warning: %s\n", warning.c_str());
    if (line.output.empty() || line.output == "-") {
        std::fwrite(source.data(), 1, source.size(), stdout);
        return Finish();
    }
    std::vector<std::string> targets;
    if (!CheckOutputs({&line.output}, {input.identity}, targets, error) ||
        !encode::ReplaceFile(targets[0], source, NewFileMode(), error))
        return Fault(error);
    return Finish();
}

// Binds the source into a private temporary viewer and runs it on this terminal.
int ViewSource(const CommandLine& line) {
    SourceBinding binding;
    std::string error;
    int exitCode = 0;
    if (!ReadViewer(line, binding.viewer, error)) return Fault(error);
    if (!ReadAndPack(line, line.view, binding)) return ExitFault;
    if (!encode::WriteAreasIntoImage(Image(binding.viewer.bytes), binding.areas, binding.viewer.identity.name,
                                     error) ||
        !RunTemporaryViewer(binding.viewer.bytes, line.scheme, exitCode, error))
        return Fault(error);
    return exitCode;
}

// Removes the temporary file, hands the signal on to a running viewer, and
// otherwise ends quire-bind by the signal's default action.
void OnSignal(int sig) {
    platform::RemoveTemporaryFileNow();
    if (ForwardToViewer(sig)) return;
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigaction(sig, &standard, nullptr);
    raise(sig);
}

// Installs the handler for the signals that end a run.
void HandleEndingSignals() {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction previous {};
        sigaction(sig, nullptr, &previous);
        if (previous.sa_handler != SIG_IGN) sigaction(sig, &action, nullptr);
    }
}

}  // namespace

// Reads the command line and does the one thing it asks for.
int RunBinder(int argc, char** argv) {
    CommandLine line;
    std::string error;
    if (!ReadArguments(argc, argv, line, error)) return UsageFault(error);
    if (line.help) {
        std::fwrite(Usage.data(), 1, Usage.size(), stdout);
        return Finish();
    }
    if (!CheckCombination(line, error)) return UsageFault(error);
    HandleEndingSignals();
    if (!line.dump.empty()) return DumpFile(line);
    if (!line.areas.empty()) return BindAreasFile(line);
    if (!line.view.empty()) return ViewSource(line);
    return BindSource(line);
}

}  // namespace quire::bind

// Runs the binder and returns its exit status.
int main(int argc, char** argv) { return quire::bind::RunBinder(argc, argv); }
