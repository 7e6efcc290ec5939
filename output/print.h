// The Print command: the printer type, the range, the page length and the two
// yes/no questions, then the chosen lines page by page with page numbers and
// the highlights as the printer's bold, italic and underline commands.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/output_file.h"

namespace quire {

// The seven command strings of a printer type: bold, italic and underline on
// and off, and the page length.
using PrinterCodeSet = std::array<std::string_view, 7>;

struct PrintState {
    bool LaserPrinter = false;
    const PrinterCodeSet* PrinterCodes = nullptr;
    int16_t PageLength = 66;
    bool PauseAfterPage = false;
    bool AltLineDrawing = false;  // kept from job to job
    bool ContinueAnswer = true;   // kept from job to job
    uint16_t PageNumber = 1;
    int LinesOnPage = 0;
    bool jobEnded = false;  // a No to "Continue with next page", Esc, or a failed write
    platform::WriteEnd written = platform::WriteEnd::Written;  // how the last write to the printer ended
    std::string pending;                                       // bytes made and not yet sent
};
extern PrintState Printing;

void PrintManuscript();
void PrintCharacter(uint8_t character, uint16_t line);
void PrintPageHeader();
void ShowPrintingNotice();

}  // namespace quire
