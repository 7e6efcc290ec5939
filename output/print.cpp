// The Print command: the questions, then every line of the range sent to the
// printer as it is made, with page headers, margins, the printer's commands
// for the highlights, page breaks by count, form feed and "~", and an Esc test
// between lines. One Print command is one job on the printer, or one job a
// page when the reader pauses after each page.
#include "output/print.h"

#include <string>

#include "manuscript/areas.h"
#include "manuscript/decode.h"
#include "output/output_scope.h"
#include "platform/cp437.h"
#include "platform/display.h"
#include "platform/output_file.h"
#include "platform/printer.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "viewer/display.h"
#include "viewer/prompts.h"
#include "viewer/status_bar.h"
#include "viewer/window.h"

namespace quire {

PrintState Printing;

namespace {

constexpr PrinterCodeSet LaserCodes{"\x1B(s5B", "\x1B(s0B", "\x1B(s1S", "\x1B(s0S",
                                    "\x1B&dD",  "\x1B&d@",  "\x1B&lP"};
// Octal escapes: a hexadecimal one would swallow the letter behind it.
constexpr PrinterCodeSet DotMatrixCodes{"\033E",          "\033F",          "\0334", "\0335",
                                        {"\033-\001", 3}, {"\033-\000", 3}, "\033C"};

constexpr std::string_view LineEnd = "\r\n";
constexpr int16_t DefaultPageLength = 66;
constexpr int ShortestPage = 13, LongestPage = 199;
constexpr int HeaderLines = 6;
constexpr int PageNumberWidth = 73;
constexpr size_t PageLengthAnswerLimit = 8;

enum class PageBreakKind { FullPage, Eject };

// Manuscript lines a page holds below its header.
int LinesPerPage() { return Printing.PageLength - 12; }

// Adds bytes to those sent at the next flush.
void Send(std::string_view bytes) { Printing.pending.append(bytes); }

// True when Esc has been typed; a resize meanwhile draws the page, the bars
// and the notice again.
bool EscTypedWhilePrinting() {
    return EscTyped([] {
        ShowPageAndBars();
        ShowPrintingNotice();
    });
}

// Sends what is waiting; a failed write, or Esc while the printer takes
// nothing, ends the job. The job's bytes go out as it runs, a buffer at a
// time: a write for every line would cost more than the whole job should (one
// system call for each of 16,800 lines).
void FlushPrinter() {
    if (!Printing.pending.empty() && Printing.written == platform::WriteEnd::Written) {
        Printing.written = platform::WritePrinter(Printing.pending, EscTypedWhilePrinting);
        if (Printing.written != platform::WriteEnd::Written) Printing.jobEnded = true;
    }
    Printing.pending.clear();
}

// A printer that failed ends the job; the command ends with the bell and
// "Printer not ready".
void FailJob() {
    Printing.written = platform::WriteEnd::Failed;
    Printing.jobEnded = true;
}

// Bell and "Printer not ready", the key hints back.
void ReportPrinterNotReady() {
    platform::SoundBell();
    ShowMessage("Printer not ready");
    ShowStatusBar();
}

// The manuscript's title as UTF-8, the job's name in the print queue.
std::string JobTitle() {
    std::string title = platform::GlyphsInUtf8(ManuscriptTitle());
    TrimRight(title);
    return title.empty() ? "quire" : title;
}

// The page-length command: the laser's with the decimal digits before its P,
// the dot matrix printer's with the length as one byte.
std::string PageLengthCommand() {
    const std::string_view code = (*Printing.PrinterCodes)[6];
    if (Printing.LaserPrinter)
        return std::string(code.substr(0, code.size() - 1)) + std::to_string(Printing.PageLength) + "P";
    return std::string(code) + static_cast<char>(Printing.PageLength);
}

// The byte a line drawing character is printed as, or the character itself:
// the lines as minus signs and bars, corners and crossings as plus signs.
uint8_t AlternativeLineDrawing(uint8_t c) {
    constexpr std::string_view Minus = "\xC4\xCD", Bar = "\xB3\xBA";
    constexpr std::string_view Plus = "\xDA\xBF\xC0\xD9\xC9\xBB\xC8\xBC\xC3\xB4\xCC\xB9\xC5\xCE";
    const char byte = static_cast<char>(c);
    if (Minus.find(byte) != std::string_view::npos) return '-';
    if (Bar.find(byte) != std::string_view::npos) return '|';
    if (Plus.find(byte) != std::string_view::npos) return '+';
    return c;
}

// Advances the paper and starts the next page, asking first when the reader
// wants a pause; a No ends the job with nothing more sent.
void PageBreak(PageBreakKind kind) {
    if (kind == PageBreakKind::FullPage && Printing.LaserPrinter) {
        for (int i = 0; i < HeaderLines; ++i) Send(LineEnd);
    } else {
        Send("\f");
    }
    ++Printing.PageNumber;
    if (Printing.PauseAfterPage) {
        // The page is a job of its own, out before the reader is asked about
        // the next: a queue prints a job only once it is complete.
        FlushPrinter();
        if (!Printing.jobEnded && !platform::EndPrintJob()) FailJob();
        if (Printing.jobEnded) return;
        AskYesNo("Continue with next page", Printing.ContinueAnswer);
        if (!Printing.ContinueAnswer) {
            Printing.jobEnded = true;
            return;
        }
        ShowPrintingNotice();
        if (!platform::StartPrintJob(JobTitle())) {
            FailJob();
            return;
        }
    }
    PrintPageHeader();
    Printing.LinesOnPage = 0;
}

// True for the characters that eject the page. As the range's very last
// byte such a one is not sent: its page would hold only its page number.
bool StartsAPage(uint8_t c) { return c == code::FormFeed || c == code::PageMark; }

// Asks the type: H laser, E (the default) dot matrix. False on Esc.
bool AskPrinterType() {
    const uint8_t key =
        AskChoice(" <H>ewlett Packard laser compatible or <E>pson dot matrix compatible ? ", 'E', "EH\x1B");
    if (key == keys::Esc) return false;
    Printing.LaserPrinter = key == 'H';
    Printing.PrinterCodes = Printing.LaserPrinter ? &LaserCodes : &DotMatrixCodes;
    return true;
}

// The scope and page-length questions until the length is a number from 13
// to 199. A length that is no number brings back 66, one out of range is
// offered again. False on Esc at either question.
bool AskScopeAndPageLength() {
    for (;;) {
        OutputScope();
        if (Prompts.PromptKey == keys::Esc) return false;
        std::string answer = AskString("Printing page length: ", std::to_string(Printing.PageLength));
        if (Prompts.PromptKey == keys::Esc) return false;
        const std::optional<int> number = ReadWholeNumber(answer.substr(0, PageLengthAnswerLimit));
        if (!number) {
            Printing.PageLength = DefaultPageLength;
            continue;
        }
        Printing.PageLength = static_cast<int16_t>(static_cast<uint16_t>(*number));
        if (*number >= ShortestPage && *number <= LongestPage) return true;
    }
}

// Prints the lines of the range; stops at Esc, at a No to the continue
// question or at a failed write. False when the page is not to be filled.
bool PrintRange() {
    for (int n = Range.RangeFirst; n <= Range.RangeLast; ++n) {
        if (EscTypedWhilePrinting()) {
            ShowStatusBar();
            return false;
        }
        if (Printing.LinesOnPage == LinesPerPage()) PageBreak(PageBreakKind::FullPage);
        if (Printing.jobEnded) return false;
        const PlainText text = PlainLine(static_cast<uint16_t>(n), true);
        if (Decoder.ScreenImageFlag == ScreenImageForm::None && text.view().starts_with("-C-")) continue;
        for (char c : Window.MarginText) PrintCharacter(static_cast<uint8_t>(c), static_cast<uint16_t>(n));
        const std::string_view characters = text.view();
        for (size_t i = 0; i < characters.size(); ++i) {
            const uint8_t c = static_cast<uint8_t>(characters[i]);
            if (n == Range.RangeLast && i + 1 == characters.size() && StartsAPage(c)) break;
            PrintCharacter(c, static_cast<uint16_t>(n));
            if (Printing.jobEnded) return false;
        }
        Send(LineEnd);
        ++Printing.LinesOnPage;
        if (Printing.pending.size() >= platform::OutputBufferSize) FlushPrinter();
        if (Printing.jobEnded) return false;
    }
    return true;
}

}  // namespace

// Tests the printer, asks the questions and prints the chosen lines, the last
// page filled up to the page length. A printer that is not ready, or a write
// that fails, rings the bell and says so.
void PrintManuscript() {
    Printing.PauseAfterPage = false;
    Printing.jobEnded = false;
    Printing.written = platform::WriteEnd::Written;
    Printing.pending.clear();
    if (!platform::PrinterReady()) {
        ReportPrinterNotReady();
        return;
    }
    if (!AskPrinterType()) {
        platform::ClosePrinter();
        return;
    }
    Printing.PageLength = DefaultPageLength;
    if (!AskScopeAndPageLength()) {
        platform::ClosePrinter();
        return;
    }
    ShowStatusBar();
    AskYesNo("Pause after each page", Printing.PauseAfterPage);
    AskYesNo("Use alternative line drawing characters", Printing.AltLineDrawing);
    ShowPrintingNotice();
    if (!platform::StartPrintJob(JobTitle())) {
        platform::ClosePrinter();
        ReportPrinterNotReady();
        return;
    }
    Send(PageLengthCommand());
    Printing.PageNumber = 1;
    Printing.LinesOnPage = 0;
    PrintPageHeader();
    if (PrintRange())
        for (int i = Printing.PageLength - HeaderLines - Printing.LinesOnPage; i > 0; --i) Send(LineEnd);
    FlushPrinter();  // after Esc between lines or a No, what was made is sent too
    const bool finished = platform::ClosePrinter();
    if (Printing.written == platform::WriteEnd::Failed || !finished) {
        ReportPrinterNotReady();
        return;
    }
    ShowStatusBar();
}

// Sends one character of line as the printer takes it: highlights as its
// commands, Tab as eight spaces, a form feed or "~" as a page break.
void PrintCharacter(uint8_t character, uint16_t line) {
    const PrinterCodeSet& codes = *Printing.PrinterCodes;
    switch (character) {
        case code::Highlight1On: Send(codes[0]); break;
        case code::Highlight1Off: Send(codes[1]); break;
        case code::Highlight2On: Send(codes[2]); break;
        case code::Highlight2Off: Send(codes[3]); break;
        case code::Highlight3On: Send(codes[4]); break;
        case code::Highlight3Off: Send(codes[5]); break;
        case code::Tab: Send("        "); break;
        case CarriageReturn: Send(LineEnd); break;
        case code::FormFeed: PageBreak(PageBreakKind::Eject); break;
        case code::PageMark:
            // No break on the line before the first section, nor before any
            // line of the page has been finished.
            if (line != static_cast<uint16_t>(SectionFirstLine(1) - 1) && Printing.LinesOnPage != 0)
                PageBreak(PageBreakKind::Eject);
            break;
        default: {
            const char shown =
                static_cast<char>(Printing.AltLineDrawing ? AlternativeLineDrawing(character) : character);
            Send(std::string_view(&shown, 1));
            break;
        }
    }
}

// The page number right-aligned in 73 columns with a full stop, then five
// empty lines.
void PrintPageHeader() {
    const std::string number = std::to_string(Printing.PageNumber);
    Send(std::string(PageNumberWidth - number.size(), ' ') + number + ".");
    for (int i = 0; i < HeaderLines; ++i) Send(LineEnd);
}

// The notice on the bottom row, yellow on blue, shown at once: the job does
// not wait for keys while it runs.
void ShowPrintingNotice() {
    WriteAt(1, Video.ScreenRows, MakeAttribute(colour::Yellow, 1), "  PRINTING (press Esc to cancel)  ");
    PresentScreen();
}

}  // namespace quire
