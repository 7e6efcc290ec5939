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
#include "tools/quire-bind/man_page.h"
#include "tools/quire-bind/markdown.h"
#include "tools/quire-bind/markup.h"
#include "tools/quire-bind/plain_text.h"
#include "tools/quire-bind/source.h"
#include "tools/quire-bind/source_kind.h"
#include "tools/quire-bind/transliterate.h"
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
    R"(Usage: quire-bind SOURCE -o PROGRAM [--target NAME | --viewer VIEWER] [SOURCE OPTIONS]
       quire-bind SOURCE --emit-areas AREAS [SOURCE OPTIONS]
       quire-bind --view SOURCE [SCHEME] [--target NAME | --viewer VIEWER] [SOURCE OPTIONS]
       quire-bind --areas AREAS -o PROGRAM [--target NAME | --viewer VIEWER]
       quire-bind --dump PROGRAM-or-AREAS [-o SOURCE]

Binds a manuscript into a copy of the quire viewer. SOURCE is a UTF-8 text
file, or - for standard input: plain text, shown as it stands; Markdown,
rendered for an 80-column reader; a man page as man renders it, overstrikes
and all; or quire source, whose directives on lines that begin with "@",
highlights {1}..{/1}, bytes by number {#179} or {#xB3} and screen pictures are
described in quire-bind(1) and in the authoring guide (authoring.md). A text
whose first line is a directive is quire source, one named *.md, *.markdown
or *.mdown Markdown, one with overstrikes a man page, and any other plain text.

  -o FILE                the program to write; with --dump, the source to write
                         (standard output without -o, or with -o -)
  --target NAME          the system the program is for: linux-x86_64 (the
                         default), linux-arm64, windows-x86_64, or all (one
                         program each: PROGRAM, PROGRAM-arm64, PROGRAM.exe)
  --viewer VIEWER        the viewer to copy instead of the target's
  --view SOURCE [SCHEME] read SOURCE now: bound into a viewer held in memory
                         only and run in colour scheme SCHEME; the viewer's
                         exit status is quire-bind's
  --emit-areas FILE      write the 165,984 bytes of manuscript areas to FILE
  --areas FILE           bind an existing areas file unchanged, not a source
  --dump FILE            write the source of a bound program or areas file
  -h, --help             show this help and stop
  --version              show quire-bind's version and stop

Source options:
  --from KIND            read SOURCE as KIND: plain, markdown, man or quire
  --wrap N               wrap the lines of plain text or a man page that are
                         longer than N columns (default: 255, a line's most)
                         at their last blank before it
  --sections-from REGEX  every text line that REGEX (POSIX extended) matches
                         begins a section, titled by the first group in
                         parentheses, or by the whole line when there is none
  --keep-tabs            a Tab stays the viewer's Tab of 8 blank columns
                         (default: spaces up to the next multiple of 8)
  --strict               a character that code page 437 lacks is a fault
                         (default: typographic characters become their nearest
                         form there, dashes, curly quotes, ..., bullets, EUR,
                         and letters their nearest Latin form, such as
                         Moskva for Москва; what has none becomes "?")
  --fold                 with --strict, the typographic characters still get
                         their stand-ins
  --title TITLE          Markdown: the manuscript's title (default: the front
                         matter's, else the first top heading)
  --width N              Markdown: the columns paragraphs fill, 20 to 80
                         (default 80)

Exit status: 0 when done, 1 when the manuscript or a file fails or a dump
would not bind back to the same manuscript, 2 for a command line it cannot
use; with --view, the viewer's. Files are written whole or not at all, and
never over an input.
)";

struct CommandLine {
    std::string source, output, viewer, target, areas, emitAreas, dump, sectionsFrom, view, scheme, from, wrap,
        title, width;
    bool help = false, version = false, keepTabs = false, fold = false, strict = false;
    SourceKind kind = SourceKind::Quire;
    bool kindGiven = false;
    size_t wrapColumns = LongestLine;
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

// Reads the values of --from and --wrap; false with error on a bad one.
bool ReadSourceKindOptions(CommandLine& line, std::string& error) {
    line.kindGiven = !line.from.empty();
    if (line.kindGiven && !SourceKindNamed(line.from, line.kind)) {
        error = "--from takes " + std::string(SourceKindNames()) + ", not \"" + line.from + "\"";
        return false;
    }
    if (line.wrap.empty()) return true;
    size_t columns = 0;
    for (char c : line.wrap)
        columns = c >= '0' && c <= '9' && columns <= LongestLine ? columns * 10 + (c - '0') : 0;
    if (columns < 1 || columns > LongestLine) {
        error = "--wrap takes a number of columns from 1 to " + std::to_string(LongestLine) + ", not \"" +
                line.wrap + "\"";
        return false;
    }
    line.wrapColumns = columns;
    return true;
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
                             {"--target", &line.target},
                             {"--areas", &line.areas},
                             {"--emit-areas", &line.emitAreas},
                             {"--dump", &line.dump},
                             {"--view", &line.view},
                             {"--sections-from", &line.sectionsFrom},
                             {"--from", &line.from},
                             {"--wrap", &line.wrap},
                             {"--title", &line.title},
                             {"--width", &line.width}};
    struct Flag {
        std::string_view name;
        bool* value;
    };
    const Flag flags[] = {{"-h", &line.help},           {"--help", &line.help},
                          {"--version", &line.version}, {"--keep-tabs", &line.keepTabs},
                          {"--fold", &line.fold},       {"--strict", &line.strict}};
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
    return ReadSourceKindOptions(line, error);
}
// A system the binder writes programs for: its name, its viewer's file and
// what the name of its program adds to the one given (with --target all).
struct Target {
    std::string_view name, viewer, suffix;
};
constexpr Target Targets[] = {
    {"linux-x86_64", "quire-linux-x86_64", ""},
    {"linux-arm64", "quire-linux-arm64", "-arm64"},
    {"windows-x86_64", "quire-windows-x86_64.exe", ".exe"},
};
constexpr std::string_view EveryTarget = "all";

// True when the name is a target's or "all".
bool KnownTarget(std::string_view name) {
    for (const Target& target : Targets)
        if (target.name == name) return true;
    return name == EveryTarget;
}

// True when the source is to be read as Markdown: --from markdown, or
// without --from a name that Markdown files have.
bool IsMarkdown(const CommandLine& line, std::string_view path) {
    return line.kindGiven ? line.kind == SourceKind::Markdown : HasMarkdownName(path);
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
    const bool sourceOptions = !line.sectionsFrom.empty() || line.keepTabs || line.fold || line.strict ||
                               !line.from.empty() || !line.wrap.empty() || !line.title.empty() ||
                               !line.width.empty();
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
    } else if (line.kindGiven && line.kind == SourceKind::Quire && !line.wrap.empty()) {
        error = "--wrap is for plain text and man pages, not quire source";
    } else if ((!line.title.empty() || !line.width.empty()) &&
               !IsMarkdown(line, line.view.empty() ? line.source : line.view)) {
        error = "--title and --width are for a Markdown source";
    } else if (!line.width.empty() && !WidthInRange(line.width)) {
        error = "--width takes " + std::to_string(MarkdownNarrowest) + " to " + std::to_string(MarkdownWidth) +
                " columns, not " + line.width;
    } else if (!line.target.empty() && line.output.empty() && line.view.empty()) {
        error = "--target is used only with -o PROGRAM or --view";
    } else if (!line.target.empty() && !line.viewer.empty()) {
        error = "give --target or --viewer, not both";
    } else if (!line.target.empty() && !KnownTarget(line.target)) {
        error = "unknown target " + line.target + " (linux-x86_64, linux-arm64, windows-x86_64 or all)";
    } else if (line.target == EveryTarget && !line.view.empty()) {
        error = "--view runs one viewer: not --target all";
    } else if (line.target.starts_with("windows") && !line.view.empty()) {
        error = "--view runs the viewer here, on Linux: not --target " + line.target;
    }
    return error.empty();
}

// A viewer read, and the program it becomes with the manuscript bound in.
struct ViewerCopy {
    InputFile viewer;
    std::string program;
};

// Reads the viewers to bind into: the one --viewer names, or the target's
// (linux-x86_64 when none is named; every target's for "all"), each with its
// program's name made from the one given. False with error when one is missing.
bool ReadViewers(const CommandLine& line, const std::string& program, std::vector<ViewerCopy>& copies,
                 std::string& error) {
    copies.clear();
    if (!line.viewer.empty()) {
        copies.push_back({{}, program});
        return ReadInput(line.viewer, Viewer, copies.back().viewer, error);
    }
    const std::string_view chosen = line.target.empty() ? Targets[0].name : line.target;
    for (const Target& target : Targets) {
        if (chosen != target.name && chosen != EveryTarget) continue;
        std::string path;
        copies.push_back({{}, program + std::string(chosen == EveryTarget ? target.suffix : "")});
        if (!FindViewer(target.viewer, path, error) || !ReadInput(path, Viewer, copies.back().viewer, error))
            return false;
    }
    return true;
}


// Checks every output against the inputs before anything is written; the
// targets are the files to replace, in the order of the outputs.
bool CheckOutputs(const std::vector<const std::string*>& outputs, std::vector<FileIdentity> inputs,
                  std::vector<std::string>& targets, std::string& error) {
    inputs.push_back(RunningBinder());
    targets.assign(outputs.size(), {});
    for (size_t k = 0; k < outputs.size(); ++k)
        if (!outputs[k]->empty() && !CheckOutput(*outputs[k], inputs, targets[k], error)) return false;
    // A later one would replace an earlier one, which would then be reported written.
    for (size_t first = 0; first < outputs.size(); ++first)
        for (size_t second = first + 1; second < outputs.size(); ++second)
            if (!outputs[first]->empty() && !outputs[second]->empty() &&
                SameOutputFile(targets[first], targets[second])) {
                error = "the two outputs " + *outputs[first] + " and " + *outputs[second] +
                        " are the same file; nothing written";
                return false;
            }
    return true;
}

// The bytes of a file as the executable image they hold.
std::span<uint8_t> Image(std::string& bytes) {
    return {reinterpret_cast<uint8_t*>(bytes.data()), bytes.size()};
}

// The view of bytes as a string.
std::string_view Bytes(std::span<const uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Checks every output against the inputs, binds the areas into each viewer
// copy, and only then writes the areas file (when one is asked for) and the
// programs: a viewer that cannot take the areas leaves every file as it was.
bool WriteOutputs(std::span<const uint8_t> areas, const std::string& emitAreas, std::vector<ViewerCopy>& copies,
                  std::vector<FileIdentity> inputs, std::string& error) {
    std::vector<const std::string*> outputs{&emitAreas};
    for (const ViewerCopy& copy : copies) {
        outputs.push_back(&copy.program);
        inputs.push_back(copy.viewer.identity);
    }
    std::vector<std::string> targets;
    if (!CheckOutputs(outputs, inputs, targets, error)) return false;
    for (ViewerCopy& copy : copies)
        if (!encode::WriteAreasIntoImage(Image(copy.viewer.bytes), areas, copy.viewer.identity.name, error))
            return false;
    if (!emitAreas.empty() && !encode::ReplaceFile(targets[0], Bytes(areas), NewFileMode(), error)) return false;
    for (size_t k = 0; k < copies.size(); ++k)
        if (!encode::ReplaceFile(targets[k + 1], copies[k].viewer.bytes, copies[k].viewer.mode, error))
            return false;
    return true;
}

// Prints the names of the programs written.
void PrintWritten(const std::vector<ViewerCopy>& copies) {
    for (const ViewerCopy& copy : copies) std::printf("wrote %s\n", Printable(copy.program).c_str());
}

// What binding a source gathers: the source and viewers read, the bound source
// and its areas.
struct SourceBinding {
    InputFile source;
    std::vector<ViewerCopy> copies;
    BoundSource bound;
    std::vector<uint8_t> areas;
    encode::PackReport report;
};

// Prints the source's faults, up to the number kept, and how many more there are.
void PrintSourceFaults(const BoundSource& bound, const std::string& name) {
    for (const std::string& error : bound.errors) std::fprintf(stderr, "%s\n", Printable(error).c_str());
    if (bound.errorCount > bound.errors.size())
        std::fprintf(stderr, "... and %zu faults more\n", bound.errorCount - bound.errors.size());
    for (const std::string& warning : bound.warnings)
        std::fprintf(stderr, "quire-bind: warning: %s\n", Printable(warning).c_str());
    const FoldReport folded = FoldSummary(bound.folding);
    if (!folded.replaced.empty())
        std::fprintf(stderr, "%s: written in code page 437:\n", Printable(name).c_str());
    for (const std::string& kind : folded.replaced) std::fprintf(stderr, "  %s\n", kind.c_str());
    if (!folded.unknown.empty())
        std::fprintf(stderr, "%s: no form in code page 437, shown as \"?\":\n", Printable(name).c_str());
    for (const std::string& kind : folded.unknown) std::fprintf(stderr, "  %s\n", kind.c_str());
}

// Prints what a front end says of the text it made a source of.
void PrintNotes(const std::string& name, const std::vector<std::string>& notes) {
    for (const std::string& note : notes)
        std::fprintf(stderr, "quire-bind: %s: %s\n", Printable(name).c_str(), Printable(note).c_str());
}

// The quire source of the text as its kind reads: itself for quire source,
// else what its front end makes, the origins of its lines in the options.
std::string SourceOfKind(const CommandLine& line, const std::string& name, std::string& text,
                         SourceOptions& options) {
    const SourceKind kind = line.kindGiven ? line.kind : ChooseSourceKind(name, text);
    std::fprintf(stderr, "quire-bind: %s: read as %s\n", Printable(name).c_str(),
                 std::string(SourceKindDescription(kind)).c_str());
    if (kind == SourceKind::Quire) return std::move(text);
    if (kind == SourceKind::Markdown) {
        const MarkdownOptions markdown{name, line.title,
                                       line.width.empty() ? MarkdownWidth : std::stoi(line.width)};
        std::vector<std::string> notes;
        std::string source = MarkdownSource(text, markdown, notes);
        PrintNotes(name, notes);
        return source;
    }
    MadeSource made = kind == SourceKind::Man ? ManPageSource(text, line.wrapColumns)
                                              : PlainTextSource(text, line.wrapColumns);
    PrintNotes(name, made.notes);
    options.origins = std::move(made.origins);
    return std::move(made.text);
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

// Reads and binds the source into its areas; false when it has faults.
bool ReadAndPack(const CommandLine& line, const std::string& path, SourceBinding& binding) {
    std::string error;
    if (!ReadInput(path, Source, binding.source, error)) {
        Fault(error);
        return false;
    }
    const std::string& name = binding.source.identity.name;
    BoundSource& bound = binding.bound;
    SourceOptions options{name, line.sectionsFrom, line.strict, line.fold, line.keepTabs, {}};
    ComposeLetters(binding.source.bytes);
    const std::string source = SourceOfKind(line, name, binding.source.bytes, options);
    binding.source.bytes = std::string();  // its memory freed before the reading
    bound = ReadSource(source, options);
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
    if (!line.output.empty() && !ReadViewers(line, line.output, binding.copies, error)) return Fault(error);
    if (!ReadAndPack(line, line.source, binding)) return ExitFault;
    if (!WriteOutputs(binding.areas, line.emitAreas, binding.copies, {binding.source.identity}, error))
        return Fault(error);
    PrintReport(binding.source.identity.name, binding.bound, binding.report);
    if (!line.emitAreas.empty()) std::printf("wrote %s\n", Printable(line.emitAreas).c_str());
    PrintWritten(binding.copies);
    return Finish();
}

// Binds an existing areas file unchanged.
int BindAreasFile(const CommandLine& line) {
    InputFile areas;
    std::vector<ViewerCopy> copies;
    std::string error;
    if (!ReadInput(line.areas, AreasFile, areas, error) || !ReadViewers(line, line.output, copies, error) ||
        !WriteOutputs(Image(areas.bytes), {}, copies, {areas.identity}, error))
        return Fault(error);
    PrintWritten(copies);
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
    const bool toStandardOutput = line.output.empty() || line.output == "-";
    const std::vector<std::string> problems =
        RebindProblems(areas.data(), source, toStandardOutput ? "the dump" : line.output);
    for (const std::string& problem : problems) Fault(problem);
    std::vector<std::string> targets;
    if (toStandardOutput) {
        std::fwrite(source.data(), 1, source.size(), stdout);
    } else if (!CheckOutputs({&line.output}, {input.identity}, targets, error) ||
               !encode::ReplaceFile(targets[0], source, NewFileMode(), error)) {
        return Fault(error);
    }
    const int finished = Finish();
    // The dump is written all the same: it is the closest source there is.
    if (!problems.empty()) return Fault("the dump does not bind back to the same manuscript");
    return finished;
}

// Binds the source into a viewer held in memory and runs it on this terminal.
int ViewSource(const CommandLine& line) {
    SourceBinding binding;
    std::string error;
    int exitCode = 0;
    if (!ReadViewers(line, {}, binding.copies, error)) return Fault(error);
    if (!ReadAndPack(line, line.view, binding)) return ExitFault;
    InputFile& viewer = binding.copies.front().viewer;
    if (!encode::WriteAreasIntoImage(Image(viewer.bytes), binding.areas, viewer.identity.name, error) ||
        !RunViewerFromMemory(viewer.bytes, line.view, line.scheme, exitCode, error))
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
    if (line.version) {
        std::printf("quire-bind %s\n", QUIRE_VERSION);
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
