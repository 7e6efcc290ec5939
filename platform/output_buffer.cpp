// The steps of an output file that every system takes alike: the buffer and
// its writes, and the three ends (closed whole, finished after a failed
// write, abandoned), over the system's own close, sync, rename and removal.
#include <algorithm>

#include "platform/output_file.h"
#include "platform/output_file_system.h"

namespace quire::platform {

namespace {

// Writes out what the buffer holds; false (with the end recorded) when that
// fails or is stopped.
bool FlushBuffer(OutputFile& file) {
    if (file.end == WriteEnd::Written && !file.buffer.empty())
        file.end = WriteUnlessStopped(file.fd, file.buffer, file.stopWanted);
    file.buffer.clear();
    return file.end == WriteEnd::Written;
}

}  // namespace

// Collects bytes and writes each full buffer out.
bool WriteOutput(OutputFile& file, std::string_view bytes) {
    while (file.end == WriteEnd::Written && !bytes.empty()) {
        const size_t room = OutputBufferSize - file.buffer.size();
        file.buffer.append(bytes.substr(0, room));
        bytes.remove_prefix(std::min(room, bytes.size()));
        if (file.buffer.size() == OutputBufferSize) FlushBuffer(file);
    }
    return file.end == WriteEnd::Written;
}

// The last buffer, the sync to the disk and the close all count: a failure of
// any is a failed write, so a short text on a full disk is never reported as
// saved.
bool CloseOutputFile(OutputFile& file) {
    bool written = FlushBuffer(file);
    if (file.end == WriteEnd::Stopped) {
        AbandonOutputFile(file);
        return false;
    }
    if (written && !file.temporary.empty() && !SyncOutputToDisk(file)) written = false;
    if (!CloseOutputDescriptor(file)) written = false;
    if (!written) {
        file.end = WriteEnd::Failed;
        FinishAfterFailure(file);
        return false;
    }
    if (!file.temporary.empty() && !RenameTemporary(file)) {
        RemoveTemporary(file);
        return false;
    }
    return true;
}

// An earlier file wins over a part of the new text; with none, the part stays.
void FinishAfterFailure(OutputFile& file) {
    CloseOutputDescriptor(file);
    if (file.temporary.empty()) return;
    if (file.replacing || !RenameTemporary(file)) RemoveTemporary(file);
}

// Nothing of the cancelled text stays, and nothing earlier is touched.
void AbandonOutputFile(OutputFile& file) {
    CloseOutputDescriptor(file);
    RemoveTemporary(file);
}

}  // namespace quire::platform
