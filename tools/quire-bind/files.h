// The files of quire-bind: inputs read with their kind and size checked
// before a byte is read, outputs checked against every input and written whole
// or not at all, standard output closed with its faults found, and the
// directory the binder itself was started from.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace quire::bind {

// A file by device and inode, what it is to this run ("the source") and the
// name it was given by.
struct FileIdentity {
    std::string role, name;
    dev_t device = 0;
    ino_t inode = 0;
};

// What an input must be: named in messages ("a source"), at most limit bytes,
// or exactly limit bytes.
struct InputKind {
    const char* what;
    size_t limit;
    bool exact = false;
};

struct InputFile {
    std::string bytes;
    FileIdentity identity;
    mode_t mode = 0;  // the permission bits
};

// The name of standard input in messages.
constexpr const char* StandardInputName = "(standard input)";

// Reads an input that must be a regular file ("-": standard input, which may
// be anything but a directory), refusing one that is too large before reading
// it and never reading past the limit; false with error naming what is wrong.
bool ReadInput(const std::string& path, const InputKind& kind, InputFile& file, std::string& error);

// The identity of the running quire-bind, so that no output replaces it.
FileIdentity RunningBinder();

// Checks an output path before anything is written: not "-", not a directory,
// FIFO, device or socket, and not the same file as any input (by device and
// inode, so also through another name, a hard link or a symbolic link). A
// symbolic link is followed: target is the path of the file to replace.
bool CheckOutput(const std::string& path, std::span<const FileIdentity> inputs, std::string& target,
                 std::string& error);

// True when two output targets (as CheckOutput gives them) are one file: the
// same inode where both exist, else the same name in the same directory.
bool SameOutputFile(const std::string& first, const std::string& second);

// The mode of a new file: 0666 less the umask.
mode_t NewFileMode();

// Flushes and closes standard output; false with error when a write to it failed.
bool CloseStandardOutput(std::string& error);

// The directory of the running quire-bind, where the viewer is looked for.
std::string ProgramDirectory();

// The path of a viewer file (quire-linux-arm64): the installed one seen from
// quire-bind's directory (share/quire/viewers/), else the build tree's
// (viewers/ beside quire-bind). False with error naming both places when
// neither holds it.
bool FindViewer(std::string_view fileName, std::string& path, std::string& error);

}  // namespace quire::bind
