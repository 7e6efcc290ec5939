// The printer: the CUPS destination lp(1) would use, or the device or file a
// PRINTER value beginning with "/" names. One Print command is one raw job;
// libcups is loaded the first time a Print command needs it.
#pragma once
#include <string_view>

namespace quire::platform {

// Finds the printer and tests it: a CUPS destination that exists, is not
// stopped and accepts jobs (answered within 2 s), or a path that opens for
// writing. When ready, the printer stays found until ClosePrinter.
bool PrinterReady();

// Opens the job on the printer found; false when the printer refuses it.
bool StartPrintJob(std::string_view title);

// Sends bytes unchanged; false when the write failed.
bool WritePrinter(std::string_view bytes);

// Finishes the job with what it holds (if one was started) and lets the
// printer go. False when the printer did not take the job's end.
bool ClosePrinter();

}  // namespace quire::platform
