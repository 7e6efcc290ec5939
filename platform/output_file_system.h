// The steps of an output file that each system takes in its own way, below
// those both share (platform/output_buffer.cpp): the POSIX forms are in
// platform/output_file.cpp, the Windows ones in platform/windows/output_file.cpp.
#pragma once
#include "platform/output_file.h"

namespace quire::platform {

// Closes the file's descriptor, if it has one; false when the close reports a failure.
bool CloseOutputDescriptor(OutputFile& file);

// Puts what was written to the file on the disk; false when that fails.
bool SyncOutputToDisk(const OutputFile& file);

// Puts the temporary in the target's place; true when it is no temporary any more.
bool RenameTemporary(OutputFile& file);

// Removes the temporary, if there is one.
void RemoveTemporary(OutputFile& file);

}  // namespace quire::platform
