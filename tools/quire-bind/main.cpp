// quire-bind's command line: binding a source or an areas file into a copy of
// the viewer, writing the areas alone, and writing a bound manuscript's source
// back. Reports go to standard output, faults to standard error.
#include <elf.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "manuscript/areas.h"
#include "manuscript/encode.h"
#include "tools/quire-bind/dump.h"
#include "tools/quire-bind/files.h"
#include "tools/quire-bind/source.h"

namespace quire::bind {

namespace {

constexpr int ExitFault = 1;
constexpr int ExitUsage = 2;
constexpr size_t FaultsShown = 25;

constexpr std::string_view Usage =
    R"(Usage: quire-bind SOURCE -o PROGRAM [--viewer VIEWER] [--sections-from REGEX]
       quire-bind SOURCE --emit-areas AREAS [--sections-from REGEX]
       quire-bind --areas AREAS -o PROGRAM [--viewer VIEWER]
       quire-bind --dump PROGRAM-or-AREAS [-o SOURCE]

Binds a manuscript into a copy of the quire viewer. SOURCE is a UTF-8 text
file; plain prose needs no markup. Directives on lines that begin with "@",
highlights {1}..{/1}, bytes by number {#179} or {#xB3} and screen pictures
are described in quire-bind(1) and in the authoring guide (authoring.md).

  -o FILE                the program to write; with --dump, the source to write
                         (standard output without -o)
  --viewer VIEWER        the viewer to copy (default: quire beside quire-bind)
  --sections-from REGEX  every text line that REGEX (ECMAScript) matches begins
                         a section, titled by the first group in parentheses,
                         or by the whole line when there is none
  --emit-areas FILE      write the 165,984 bytes of manuscript areas to FILE
  --areas FILE           bind an existing areas file unchanged, not a source
  --dump FILE            write the source of a bound program or areas file
  -h, --help             show this help and stop

Exit status: 0 when done, 1 when the manuscript or a file fails, 2 for a
command line it cannot use. Files are written whole or not at all.
)";

struct CommandLine {
    std::string source, output, viewer, areas, emitAreas, dump, sectionsFrom;
    bool help = false;
};

// Prints a usage fault and gives the usage exit code.
int UsageFault(const std::string& message) {
    std::fprintf(stderr, "quire-bind: %s\nTry 'quire-bind --help'.\n", message.c_str());
    return ExitUsage;
}

// Prints a fault and gives the fault exit code.
int Fault(const std::string& message) {
    std::fprintf(stderr, "quire-bind: %s\n", message.c_str());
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
                             {"--sections-from", &line.sectionsFrom}};
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        if (optionsEnded || !argument.starts_with('-')) {
            if (!line.source.empty()) {
                error = "one SOURCE only (\"" + line.source + "\" and \"" + std::string(argument) + "\")";
                return false;
            }
            line.source = argument;
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (argument == "-h" || argument == "--help") {
            line.help = true;
            continue;
        }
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
    return true;
}

// Checks that the command line asks for one thing the binder can do.
bool CheckCombination(const CommandLine& line, std::string& error) {
    const int inputs = !line.source.empty() + !line.areas.empty() + !line.dump.empty();
    if (inputs != 1) {
        error = inputs == 0 ? "give a SOURCE, --areas FILE or --dump FILE"
                            : "give only one of SOURCE, --areas FILE and --dump FILE";
    } else if (!line.dump.empty() &&
               (!line.viewer.empty() || !line.emitAreas.empty() || !line.sectionsFrom.empty())) {
        error = "--dump takes only -o";
    } else if (!line.areas.empty() && (!line.emitAreas.empty() || !line.sectionsFrom.empty())) {
        error = "--areas takes only -o and --viewer";
    } else if (line.dump.empty() && line.output.empty() && line.emitAreas.empty()) {
        error = "say where to write: -o PROGRAM or --emit-areas FILE";
    } else if (!line.viewer.empty() && line.output.empty()) {
        error = "--viewer is used only with -o PROGRAM";
    }
    return error.empty();
}

// Binds the areas into a copy of the viewer named or found beside quire-bind.
bool BindProgram(const CommandLine& line, const std::vector<uint8_t>& areas, std::string& error) {
    const std::string viewer = line.viewer.empty() ? ProgramDirectory() + "/quire" : line.viewer;
    if (line.viewer.empty() && access(viewer.c_str(), F_OK) != 0) {
        error = "there is no viewer beside quire-bind (" + viewer + "); name one with --viewer";
        return false;
    }
    return encode::BindIntoExecutable(viewer, line.output, areas, error);
}

// Prints what binding the source did: its lines, sections and bytes.
void PrintReport(const CommandLine& line, const BoundSource& bound, const encode::PackReport& report) {
    const encode::ManuscriptContent& content = bound.content;
    std::printf("%s: %s lines, %zu sections, %zu section titles, %zu Info lines\n", line.source.c_str(),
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

// Reads the source and writes its areas or program.
int BindSource(const CommandLine& line) {
    std::string text, error;
    if (!ReadWholeFile(line.source, text, error)) return Fault(error);
    const BoundSource bound = ReadSource(text, {line.source, line.sectionsFrom});
    for (size_t k = 0; k < bound.errors.size() && k < FaultsShown; ++k)
        std::fprintf(stderr, "%s\n", bound.errors[k].c_str());
    if (bound.errors.size() > FaultsShown)
        std::fprintf(stderr, "... and %zu faults more\n", bound.errors.size() - FaultsShown);
    if (!bound.errors.empty()) return Fault("nothing written");
    std::vector<uint8_t> areas;
    encode::PackReport report;
    if (!encode::PackAreas(bound.content, areas, report, error)) return Fault(line.source + ": " + error);
    if (!line.emitAreas.empty() &&
        !WriteWholeFile(line.emitAreas, {reinterpret_cast<const char*>(areas.data()), areas.size()}, error))
        return Fault(error);
    if (!line.output.empty() && !BindProgram(line, areas, error)) return Fault(error);
    PrintReport(line, bound, report);
    for (const std::string* written : {&line.emitAreas, &line.output})
        if (!written->empty()) std::printf("wrote %s\n", written->c_str());
    return 0;
}

// Binds an existing areas file unchanged.
int BindAreasFile(const CommandLine& line) {
    std::string bytes, error;
    if (!ReadWholeFile(line.areas, bytes, error)) return Fault(error);
    if (bytes.size() != AreasSize) {
        return Fault(line.areas + " is " + CountText(bytes.size()) + " bytes; an areas file is exactly " +
                     CountText(AreasSize));
    }
    if (!BindProgram(line, std::vector<uint8_t>(bytes.begin(), bytes.end()), error)) return Fault(error);
    std::printf("wrote %s\n", line.output.c_str());
    return 0;
}

// Writes the source form of a bound program or an areas file.
int DumpFile(const CommandLine& line) {
    std::string bytes, error;
    if (!ReadWholeFile(line.dump, bytes, error)) return Fault(error);
    std::vector<uint8_t> areas;
    if (bytes.size() == AreasSize && !bytes.starts_with(std::string_view(ELFMAG, SELFMAG))) {
        areas.assign(bytes.begin(), bytes.end());
    } else if (!encode::ReadAreasFromExecutable(line.dump, areas, error)) {
        return Fault(error);
    }
    std::vector<std::string> warnings;
    const std::string source = DumpSource(areas.data(), warnings);
    for (const std::string& warning : warnings)
        std::fprintf(stderr, "quire-bind: warning: %s\n", warning.c_str());
    if (line.output.empty()) {
        std::fwrite(source.data(), 1, source.size(), stdout);
        return std::fflush(stdout) == 0 ? 0 : Fault("standard output cannot be written");
    }
    return WriteWholeFile(line.output, source, error) ? 0 : Fault(error);
}

}  // namespace

// Reads the command line and does the one thing it asks for.
int RunBinder(int argc, char** argv) {
    CommandLine line;
    std::string error;
    if (!ReadArguments(argc, argv, line, error)) return UsageFault(error);
    if (line.help) {
        std::fwrite(Usage.data(), 1, Usage.size(), stdout);
        return 0;
    }
    if (!CheckCombination(line, error)) return UsageFault(error);
    if (!line.dump.empty()) return DumpFile(line);
    if (!line.areas.empty()) return BindAreasFile(line);
    return BindSource(line);
}

}  // namespace quire::bind

// Runs the binder and returns its exit status.
int main(int argc, char** argv) { return quire::bind::RunBinder(argc, argv); }
