// Writing the viewer's output where the system keeps it: a text file written
// whole or not at all (a regular file under a temporary name, renamed at the
// end), and a device or FIFO written directly.
#pragma once
#include <sys/types.h>

#include <string>
#include <string_view>

namespace quire::platform {

// True when anything at all is at the path, even a file that cannot be read
// or a link that leads nowhere.
bool PathExists(const std::string& path);

// A file being written: through a buffer of OutputBufferSize bytes, into a
// temporary beside the target, or straight into a device or FIFO.
struct OutputFile {
    int fd = -1;
    std::string target;      // where the text ends up
    std::string temporary;   // empty when written directly
    bool replacing = false;  // an earlier regular file is at the target
    mode_t mode = 0;         // the mode the file ends up with
    std::string buffer;
    bool failed = false;  // a write failed; sticky until the file is finished
};

inline constexpr size_t OutputBufferSize = 1024;

// Opens path for writing as described above. False when it cannot be
// created (a directory, a missing directory, no permission).
bool CreateOutputFile(OutputFile& file, const std::string& path);

// Adds bytes to the buffer, writing out every full buffer. False once any
// write of the file has failed.
bool WriteOutput(OutputFile& file, std::string_view bytes);

// The normal end: the buffer out, the data on the disk, the temporary renamed
// over the target. False when any of that failed; the file is then finished
// as after a failed write (FinishAfterFailure).
bool CloseOutputFile(OutputFile& file);

// After a failed write: an earlier file stays exactly as it was and the
// temporary goes; with no earlier file what was written stays under the name.
void FinishAfterFailure(OutputFile& file);

// Cancelled: the temporary goes and an earlier file stays as it was; a device
// or FIFO is only closed.
void AbandonOutputFile(OutputFile& file);

// Opens path for writing with the extra flags, without waiting for a reader:
// a FIFO nobody reads would block the open for ever (it fails instead); the
// writes then wait as usual. -1 when it cannot be opened.
int OpenWithoutWaiting(const char* path, int flags);

// Writes all of bytes to fd, across short writes and interruptions. A reader
// that went away (EPIPE) is a failed write, never the end of the viewer.
bool WriteAll(int fd, std::string_view bytes);

}  // namespace quire::platform
