// The printer on Windows: a raw job through the spooler to the default
// printer or the one PRINTER names, or the device or file a PRINTER value
// that is a path names (LPT1, C:\print.txt, \\server\share), written directly.
#include "platform/printer.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <winspool.h>

#include <cwctype>
#include <string>

#include "platform/output_file.h"
#include "platform/windows/console.h"

namespace quire::platform {

namespace {

// The printer found by PrinterReady and the job on it.
struct PrinterChannel {
    int fd = -1;  // a PRINTER path
    HANDLE spooler = nullptr;
    bool documentOpen = false;
    bool pageOpen = false;
};
PrinterChannel Printer;

// The spooler's states in which a printer takes no job now.
constexpr DWORD NotReadyStates = PRINTER_STATUS_PAUSED | PRINTER_STATUS_ERROR | PRINTER_STATUS_OFFLINE |
                                 PRINTER_STATUS_PENDING_DELETION | PRINTER_STATUS_NOT_AVAILABLE;

// True for a value that names a path rather than a printer: it holds a folder
// separator or a drive, or is one of DOS's printer and serial devices.
bool IsPath(std::wstring_view value) {
    if (value.find_first_of(L"\\/:") != std::wstring_view::npos) return true;
    std::wstring upper(value);
    for (wchar_t& c : upper) c = static_cast<wchar_t>(std::towupper(c));
    if (upper == L"PRN") return true;
    return upper.size() == 4 && (upper.starts_with(L"LPT") || upper.starts_with(L"COM")) &&
           upper[3] >= L'1' && upper[3] <= L'9';
}

// The printer PRINTER names, or the default one; empty when there is none.
std::wstring PrinterName(const wchar_t* named) {
    if (named != nullptr && *named != L'\0') return named;
    DWORD size = 0;
    GetDefaultPrinterW(nullptr, &size);
    if (size == 0) return {};
    std::wstring name(size, L'\0');
    if (!GetDefaultPrinterW(name.data(), &size)) return {};
    name.resize(size > 0 ? size - 1 : 0);
    return name;
}

// The spooler's printer: ready when it opens and its state lets it print now.
bool OpenSpoolerPrinter(const wchar_t* named) {
    std::wstring name = PrinterName(named);
    if (name.empty() || !OpenPrinterW(name.data(), &Printer.spooler, nullptr)) return false;
    DWORD size = 0;
    GetPrinterW(Printer.spooler, 2, nullptr, 0, &size);
    if (size == 0) return false;
    std::string information(size, '\0');
    auto* details = reinterpret_cast<PRINTER_INFO_2W*>(information.data());
    if (!GetPrinterW(Printer.spooler, 2, reinterpret_cast<BYTE*>(details), size, &size)) return false;
    return (details->Status & NotReadyStates) == 0 &&
           (details->Attributes & PRINTER_ATTRIBUTE_WORK_OFFLINE) == 0;
}

}  // namespace

// A path is ready when it opens for writing (it is not created); a printer
// when the spooler has it and it is not paused, offline or in error.
bool PrinterReady() {
    ClosePrinter();
    const wchar_t* named = _wgetenv(L"PRINTER");
    const bool ready = named != nullptr && IsPath(named)
                           ? (Printer.fd = OpenWithoutWaiting(console::Narrow(named).c_str(), _O_APPEND)) >= 0
                           : OpenSpoolerPrinter(named);
    if (!ready) ClosePrinter();
    return ready;
}

// A path needs no job; the spooler gets one document of the data type RAW,
// its bytes passed to the printer unchanged.
bool StartPrintJob(std::string_view title) {
    if (Printer.fd >= 0) return true;
    if (Printer.spooler == nullptr) return false;
    std::wstring name = console::Wide(title);
    wchar_t dataType[] = L"RAW";
    DOC_INFO_1W document{name.data(), nullptr, dataType};
    Printer.documentOpen = StartDocPrinterW(Printer.spooler, 1, reinterpret_cast<BYTE*>(&document)) != 0;
    Printer.pageOpen = Printer.documentOpen && StartPagePrinter(Printer.spooler);
    return Printer.pageOpen;
}

// Straight to the path, or into the open document. The spooler takes the
// bytes as they come, so no key is asked about meanwhile.
WriteEnd WritePrinter(std::string_view bytes, StopTest stopWanted) {
    if (Printer.fd >= 0) return WriteUnlessStopped(Printer.fd, bytes, stopWanted);
    if (!Printer.pageOpen) return WriteEnd::Failed;
    while (!bytes.empty()) {
        DWORD written = 0;
        if (!::WritePrinter(Printer.spooler, const_cast<char*>(bytes.data()),
                            static_cast<DWORD>(bytes.size()), &written) ||
            written == 0)
            return WriteEnd::Failed;
        bytes.remove_prefix(written);
    }
    return WriteEnd::Written;
}

// Ends the document: the spooler prints the job once it is complete. The
// printer stays open for the next.
bool EndPrintJob() {
    bool finished = true;
    if (Printer.pageOpen) finished = EndPagePrinter(Printer.spooler) != 0;
    if (Printer.documentOpen) finished = EndDocPrinter(Printer.spooler) != 0 && finished;
    Printer.pageOpen = Printer.documentOpen = false;
    return finished;
}

// Ends the job, closes the path or the printer, and forgets it.
bool ClosePrinter() {
    bool finished = EndPrintJob();
    if (Printer.fd >= 0 && _close(Printer.fd) != 0) finished = false;
    if (Printer.spooler != nullptr) ::ClosePrinter(Printer.spooler);
    Printer = {};
    return finished;
}

}  // namespace quire::platform
