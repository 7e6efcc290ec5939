// Writing the viewer's output where the system keeps it: a text file written
// whole or not at all (a regular file under a temporary name, renamed at the
// end), a device or FIFO written directly, and the one write that every
// output goes through, which never hangs on a reader that stopped reading.
#pragma once
#include <sys/types.h>

#include <string>
#include <string_view>

namespace quire::platform {

// True when anything at all is at the path, even a file that cannot be read
// or a link that leads nowhere.
bool PathExists(const std::string& path);

// Asked when a key has come while an output takes nothing: true ends the
// output there (the reader typed Esc).
using StopTest = bool (*)();

// How a write ended.
enum class WriteEnd { Written, Failed, Stopped };

// A file being written: through a buffer of OutputBufferSize bytes, into a
// temporary beside the target, or straight into a device, a FIFO, or a file
// in a directory that may not be written.
struct OutputFile {
    int fd = -1;
    std::string target;      // where the text ends up
    std::string temporary;   // empty when written directly
    bool replacing = false;  // an earlier regular file is at the target
    mode_t mode = 0;         // the mode the file ends up with
    std::string buffer;
    StopTest stopWanted = nullptr;
    WriteEnd end = WriteEnd::Written;  // Failed or Stopped is sticky until the file is finished
};

inline constexpr size_t OutputBufferSize = 1024;

// How a line of a text file ends on this system: LF, or CR LF on Windows.
extern const std::string_view TextLineEnd;

// Opens path for writing as described above; a link, even one that leads
// nowhere, is followed to the file it names. False when it cannot be created
// (a directory, a missing directory, no permission, the running program).
bool CreateOutputFile(OutputFile& file, const std::string& path, StopTest stopWanted);

// Adds bytes to the buffer, writing out every full buffer. False once any
// write of the file has failed or been stopped (file.end says which).
bool WriteOutput(OutputFile& file, std::string_view bytes);

// The normal end: the buffer out, the data on the disk, the temporary renamed
// over the target. False when any of that failed or was stopped; the file is
// then finished as after a failed write (FinishAfterFailure) or left as after
// a cancel (AbandonOutputFile).
bool CloseOutputFile(OutputFile& file);

// After a failed write: an earlier file stays exactly as it was and the
// temporary goes; with no earlier file what was written stays under the name.
void FinishAfterFailure(OutputFile& file);

// Cancelled: the temporary goes and an earlier file stays as it was; a device,
// a FIFO or a file written in place is only closed.
void AbandonOutputFile(OutputFile& file);

// Opens path for writing with the extra flags, without waiting for a reader
// (a FIFO nobody reads fails instead of blocking the open) and without
// blocking any write: WriteUnlessStopped waits instead. -1 when it cannot be
// opened.
int OpenWithoutWaiting(const char* path, int flags);

// Writes all of bytes to fd, which does not block, across short writes and
// interruptions. While fd takes nothing, it waits on fd and on the keyboard;
// a key that comes then is left to stopWanted. A reader that went away
// (EPIPE) or a file over the size limit (EFBIG) is a failed write, never the
// end of the viewer.
WriteEnd WriteUnlessStopped(int fd, std::string_view bytes, StopTest stopWanted);

}  // namespace quire::platform
