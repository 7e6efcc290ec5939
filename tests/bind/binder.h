// What the binder's tests share: quire-bind run as a program on a source
// written into a fresh directory, its areas read back and made current, and
// the lines and runs of the current areas as the viewer decodes them.
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "manuscript/areas.h"
#include "manuscript/decode.h"
#include "tests/support/support.h"

namespace quire::test {

// The source tree: QUIRE_SOURCE_DIR, or else the tree this file lies in.
inline std::string SourceDir() {
    const char* dir = std::getenv("QUIRE_SOURCE_DIR");
    return dir != nullptr
               ? dir
               : std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().string();
}
// quire-bind and the viewer it copies, as the build made them.
inline std::string BinderPath() { return BuildDirectory() + "/quire-bind"; }
inline std::string ViewerPath() { return BuildDirectory() + "/viewers/quire-linux-x86_64"; }

inline std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

struct BinderRun {
    int exitCode = -1;
    std::string out, err;
};

// Runs a program with the arguments, its output and errors caught in files.
inline BinderRun RunCommand(const std::string& program, const std::vector<std::string>& arguments) {
    ScratchDirectory capture;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, (capture / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, (capture / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    BinderRun run;
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = ReadFile(capture / "out");
    run.err = ReadFile(capture / "err");
    return run;
}

// Runs quire-bind.
inline BinderRun RunBinder(const std::vector<std::string>& arguments) {
    return RunCommand(BinderPath(), arguments);
}

// Runs quire-bind from a shell script that starts it with "$@" (after its
// limits, with its redirections): sh -c SCRIPT quire-bind BINDER ARGUMENTS...
inline BinderRun RunBinderInShell(const std::string& script, const std::vector<std::string>& arguments) {
    std::vector<std::string> words{"-c", script, "quire-bind", BinderPath()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return RunCommand("/bin/sh", words);
}

// A source bound into areas in a scratch directory: the run, and the areas
// (empty when none were written), made current when there are some.
struct BoundAreas {
    BinderRun run;
    std::vector<uint8_t> areas;
};

// The source is read as quire source unless the options give --from.
inline BoundAreas BindSource(const std::string& source, std::vector<std::string> options = {}) {
    ScratchDirectory dir;
    WriteFile(dir / "source.txt", source);
    std::vector<std::string> arguments{dir / "source.txt", "--emit-areas", dir / "areas"};
    if (std::find(options.begin(), options.end(), "--from") == options.end())
        arguments.insert(arguments.end(), {"--from", "quire"});
    arguments.insert(arguments.end(), options.begin(), options.end());
    BoundAreas bound{RunBinder(arguments), {}};
    const std::string bytes = ReadFile(dir / "areas");
    bound.areas.assign(bytes.begin(), bytes.end());
    if (bound.areas.size() == AreasSize) UseManuscript(bound.areas.data());
    return bound;
}

// The source that --dump writes for areas.
inline BinderRun DumpAreas(const std::vector<uint8_t>& areas) {
    ScratchDirectory dir;
    WriteFile(dir / "areas", std::string(areas.begin(), areas.end()));
    return RunBinder({"--dump", dir / "areas"});
}

// Line n of the current areas, colour codes kept.
inline std::string Line(uint16_t n) { return std::string(PlainLine(n, true).view()); }

struct PictureRun {
    uint8_t attribute, character, count;
    bool operator==(const PictureRun&) const = default;
};

// The runs of picture line n of the current areas (attribute 0 in the NUL form).
inline std::vector<PictureRun> PictureRuns(uint16_t n) {
    SelectChunk(n);
    const size_t start = LineStart(n);
    const uint8_t marker = ChunkByte(start);
    Decoder.form = marker == code::EscForm ? ScreenImageForm::Esc : ScreenImageForm::Nul;
    std::vector<PictureRun> runs;
    for (size_t p = start + 1; ChunkByte(p) != CarriageReturn;) {
        p = ReadRun(p);
        runs.push_back({Decoder.form == ScreenImageForm::Esc ? Decoder.runAttribute : uint8_t{0},
                        Decoder.runCharacter, Decoder.runCount});
    }
    return runs;
}

inline std::ostream& operator<<(std::ostream& out, const PictureRun& run) {
    return out << "{" << int(run.attribute) << "," << int(run.character) << "," << int(run.count) << "}";
}

}  // namespace quire::test
