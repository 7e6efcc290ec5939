// The printer channel: a device or file named by PRINTER, or a raw CUPS job
// through libcups, loaded with dlopen the first time a Print command needs it
// so that start-up never pays for it and a system without libcups still
// prints to a path. Shared by both backends: it needs no terminal.
#include "platform/printer.h"

#include <cups/cups.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/output_file.h"

namespace quire::platform {

namespace {

// The libcups entry points the printer uses, found by name in libcups.so.2.
struct CupsLibrary {
    void* handle = nullptr;
    decltype(&::cupsServer) cupsServer = nullptr;
    decltype(&::ippPort) ippPort = nullptr;
    decltype(&::cupsEncryption) cupsEncryption = nullptr;
    decltype(&::httpConnect2) httpConnect2 = nullptr;
    decltype(&::httpSetTimeout) httpSetTimeout = nullptr;
    decltype(&::httpClose) httpClose = nullptr;
    decltype(&::cupsGetNamedDest) cupsGetNamedDest = nullptr;
    decltype(&::cupsGetOption) cupsGetOption = nullptr;
    decltype(&::cupsFreeDests) cupsFreeDests = nullptr;
    decltype(&::cupsCopyDestInfo) cupsCopyDestInfo = nullptr;
    decltype(&::cupsFreeDestInfo) cupsFreeDestInfo = nullptr;
    decltype(&::cupsCreateDestJob) cupsCreateDestJob = nullptr;
    decltype(&::cupsStartDestDocument) cupsStartDestDocument = nullptr;
    decltype(&::cupsWriteRequestData) cupsWriteRequestData = nullptr;
    decltype(&::cupsFinishDestDocument) cupsFinishDestDocument = nullptr;
};
CupsLibrary Cups;

using Clock = std::chrono::steady_clock;

// The printer found by PrinterReady and the job on it.
struct PrinterChannel {
    int fd = -1;  // a PRINTER path
    http_t* http = nullptr;
    cups_dest_t* dest = nullptr;
    cups_dinfo_t* info = nullptr;
    int job = 0;
    bool documentOpen = false;
    Clock::time_point answerBy;  // waits on the server give up then
};
PrinterChannel Printer;

// The test of a CUPS printer, its connection and every request, is given up
// after this, so that a server that does not answer is not ready within 2 s.
// Each step of a job may take longer: a busy server still takes the job.
constexpr auto ReadyWithin = std::chrono::milliseconds(1800);
constexpr auto JobStepWithin = std::chrono::seconds(10);
constexpr double WaitSlice = 0.2;  // seconds between two looks at the time left

// CUPS printer-state value of a stopped queue.
constexpr int PrinterStopped = 5;

// Finds one entry point; false when the library lacks it.
template <typename Function>
bool Find(Function& entry, const char* name) {
    entry = reinterpret_cast<Function>(dlsym(Cups.handle, name));
    return entry != nullptr;
}

// Loads libcups once; false when the system has no usable libcups.
bool LoadCups() {
    if (Cups.handle != nullptr) return true;
    Cups.handle = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
    if (Cups.handle == nullptr) return false;
    const bool found =
        Find(Cups.cupsServer, "cupsServer") && Find(Cups.ippPort, "ippPort") &&
        Find(Cups.cupsEncryption, "cupsEncryption") && Find(Cups.httpConnect2, "httpConnect2") &&
        Find(Cups.httpSetTimeout, "httpSetTimeout") && Find(Cups.httpClose, "httpClose") &&
        Find(Cups.cupsGetNamedDest, "cupsGetNamedDest") && Find(Cups.cupsGetOption, "cupsGetOption") &&
        Find(Cups.cupsFreeDests, "cupsFreeDests") && Find(Cups.cupsCopyDestInfo, "cupsCopyDestInfo") &&
        Find(Cups.cupsFreeDestInfo, "cupsFreeDestInfo") &&
        Find(Cups.cupsCreateDestJob, "cupsCreateDestJob") &&
        Find(Cups.cupsStartDestDocument, "cupsStartDestDocument") &&
        Find(Cups.cupsWriteRequestData, "cupsWriteRequestData") &&
        Find(Cups.cupsFinishDestDocument, "cupsFinishDestDocument");
    if (!found) {
        dlclose(Cups.handle);
        Cups = {};
    }
    return found;
}

// Keeps waiting on the server until the time given to the step is up.
int StillWaiting(http_t*, void*) { return Clock::now() < Printer.answerBy ? 1 : 0; }

// Gives the next step on the server the time it may take.
void AllowServer(Clock::duration time) { Printer.answerBy = Clock::now() + time; }

// Milliseconds left of the time the step may take, at least 1.
int MillisecondsLeft() {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(Printer.answerBy - Clock::now());
    return std::max(1, static_cast<int>(left.count()));
}

// A device or file: ready when it opens for writing. It is not created, and
// the open does not wait (a FIFO nobody reads is not ready); the writes do.
bool OpenPrinterPath(const char* path) {
    Printer.fd = OpenWithoutWaiting(path, O_APPEND);
    return Printer.fd >= 0;
}

// The destination lp(1) would use (LPDEST, PRINTER, lpoptions, the server's
// default): ready when it exists, is not stopped and accepts jobs.
bool FindCupsDestination() {
    if (!LoadCups()) return false;
    AllowServer(ReadyWithin);
    Printer.http = Cups.httpConnect2(Cups.cupsServer(), Cups.ippPort(), nullptr, AF_UNSPEC,
                                     Cups.cupsEncryption(), 1, MillisecondsLeft(), nullptr);
    if (Printer.http == nullptr) return false;
    Cups.httpSetTimeout(Printer.http, WaitSlice, StillWaiting, nullptr);
    Printer.dest = Cups.cupsGetNamedDest(Printer.http, nullptr, nullptr);
    if (Printer.dest == nullptr) return false;
    const char* state = Cups.cupsGetOption("printer-state", Printer.dest->num_options, Printer.dest->options);
    const char* accepting =
        Cups.cupsGetOption("printer-is-accepting-jobs", Printer.dest->num_options, Printer.dest->options);
    return (state == nullptr || std::atoi(state) != PrinterStopped) && accepting != nullptr &&
           std::strcmp(accepting, "true") == 0;
}

}  // namespace

// A PRINTER value beginning with "/" is a path; anything else is left to
// libcups, which reads LPDEST and PRINTER as lp(1) does.
bool PrinterReady() {
    ClosePrinter();
    const char* named = std::getenv("PRINTER");
    const bool ready = named != nullptr && named[0] == '/' ? OpenPrinterPath(named) : FindCupsDestination();
    if (!ready) ClosePrinter();
    return ready;
}

// A path needs no job; CUPS gets one raw document for the whole job.
bool StartPrintJob(std::string_view title) {
    if (Printer.fd >= 0) return true;
    if (Printer.dest == nullptr) return false;
    AllowServer(JobStepWithin);
    Printer.info = Cups.cupsCopyDestInfo(Printer.http, Printer.dest);
    if (Printer.info == nullptr) return false;
    const std::string name(title);
    if (Cups.cupsCreateDestJob(Printer.http, Printer.dest, Printer.info, &Printer.job, name.c_str(), 0,
                               nullptr) != IPP_STATUS_OK)
        return false;
    Printer.documentOpen =
        Cups.cupsStartDestDocument(Printer.http, Printer.dest, Printer.info, Printer.job, name.c_str(),
                                   CUPS_FORMAT_RAW, 0, nullptr, 1) == HTTP_STATUS_CONTINUE;
    return Printer.documentOpen;
}

// Straight to the path, or into the open document.
bool WritePrinter(std::string_view bytes) {
    if (Printer.fd >= 0) return WriteAll(Printer.fd, bytes);
    AllowServer(JobStepWithin);
    return Printer.documentOpen &&
           Cups.cupsWriteRequestData(Printer.http, bytes.data(), bytes.size()) == HTTP_STATUS_CONTINUE;
}

// Ends the document (the job then prints what it holds), closes the path or
// the connection, and forgets the printer.
bool ClosePrinter() {
    bool finished = true;
    if (Printer.fd >= 0) finished = close(Printer.fd) == 0;
    AllowServer(JobStepWithin);
    if (Printer.documentOpen)
        finished = Cups.cupsFinishDestDocument(Printer.http, Printer.dest, Printer.info) <=
                   IPP_STATUS_OK_EVENTS_COMPLETE;
    if (Printer.info != nullptr) Cups.cupsFreeDestInfo(Printer.info);
    if (Printer.dest != nullptr) Cups.cupsFreeDests(1, Printer.dest);
    if (Printer.http != nullptr) Cups.httpClose(Printer.http);
    Printer = {};
    return finished;
}

}  // namespace quire::platform
