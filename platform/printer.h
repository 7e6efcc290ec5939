// The printer: the CUPS destination lp(1) would use, or the device or file a
// PRINTER value beginning with "/" names. A job is raw bytes; CUPS is reached
// through the system's own client programs, lpstat(1) and lp(1).
#pragma once
#include <string_view>

#include "platform/output_file.h"

namespace quire::platform {

// Finds the printer and tests it: a CUPS destination that exists, is enabled
// and accepts jobs (lpstat answering within 2 s), or a path that opens for
// writing. When ready, the printer stays found until ClosePrinter.
bool PrinterReady();

// Opens a job on the printer found (lp started for a CUPS destination); false
// when that fails. A path takes the bytes with no job around them.
bool StartPrintJob(std::string_view title);

// Sends bytes unchanged. While the printer takes nothing, a key typed is left
// to stopWanted (WriteUnlessStopped).
WriteEnd WritePrinter(std::string_view bytes, StopTest stopWanted);

// Ends the job with what it holds: lp is given the end of its input and
// waited for, so the job is complete on the queue. The printer stays found.
// False when lp failed.
bool EndPrintJob();

// Ends the job (if one was started) and lets the printer go. False when the
// printer did not take the job's end.
bool ClosePrinter();

}  // namespace quire::platform
