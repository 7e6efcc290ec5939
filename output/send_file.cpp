// The To file command: its questions, and the lines of the range written as a
// text file: two empty lines, then each line behind the margin with highlights
// as "<" and ">", form feeds as spaces and "~" left out, in the plain text of
// the system (UTF-8 in a UTF-8 locale, the system's line ends). An earlier
// file is replaced only by a complete text: Esc and failed writes leave it as
// it was.
#include "output/send_file.h"

#include <string>

#include "manuscript/decode.h"
#include "output/output_scope.h"
#include "platform/cp437.h"
#include "platform/output_file.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "viewer/display.h"
#include "viewer/prompts.h"
#include "viewer/status_bar.h"
#include "viewer/window.h"

namespace quire {

SendFileState SendFile;

namespace {

constexpr size_t FileNameCapacity = 80;

// The line's plain text as the file holds it, behind the margin, in code
// page 437: in a UTF-8 locale each byte becomes the glyph the screen shows.
std::string FileLine(const PlainText& text, bool utf8) {
    std::string line = Window.MarginText;
    for (char c : text.view()) {
        switch (static_cast<uint8_t>(c)) {
            case code::Highlight1On:
            case code::Highlight2On:
            case code::Highlight3On: line += '<'; break;
            case code::Highlight1Off:
            case code::Highlight2Off:
            case code::Highlight3Off: line += '>'; break;
            case code::FormFeed: line += ' '; break;
            case code::PageMark: break;
            default: line += c; break;
        }
    }
    if (utf8) line = platform::GlyphsInUtf8(line);
    line += platform::TextLineEnd;
    return line;
}

// The notice on the bottom row while the text is written, the name upper-cased;
// shown at once, as the writing does not wait for keys.
void ShowSendingNotice() {
    WriteAt(1, Video.ScreenRows, Colours.MessageColour,
            " . . . sending text to " + UpperCaseText(SendFile.SendFileName) + " ");
    PresentScreen();
}

// Asks before an existing file is overwritten, Y the default; false for N or Esc.
bool MayOverwrite() {
    ShowStatusBar();
    const uint8_t key = AskChoice(" File already exists, Overwrite? (Y/N) ", 'Y', "NY\x1B");
    return key == keys::Enter || key == 'Y';
}

// True when Esc has been typed; a resize meanwhile draws the page, the bars
// and the notice again.
bool EscTypedWhileSending() {
    return EscTyped([] {
        ShowPageAndBars();
        ShowSendingNotice();
    });
}

// Esc: the text goes, an earlier file stays, and the page shows again.
void EndAtEsc(platform::OutputFile& file) {
    platform::AbandonOutputFile(file);
    ShowStatusBar();
    RedrawPage();
}

// "File write error", the file first finished as a failed write leaves it,
// so nothing hangs on the reader's key.
void ReportWriteError(platform::OutputFile& file) {
    platform::FinishAfterFailure(file);
    ShowMessage("File write error");
    ShowStatusBar();
}

// Writes the lines of the range after the two empty lines. False when the
// command has ended on the way: by Esc or by a failed write.
bool WriteRange(platform::OutputFile& file) {
    const bool utf8 = platform::LocaleIsUtf8();
    const std::string twoEmptyLines = std::string(platform::TextLineEnd).append(platform::TextLineEnd);
    if (!platform::WriteOutput(file, twoEmptyLines)) {
        ReportWriteError(file);
        return false;
    }
    for (int n = Range.RangeFirst; n <= Range.RangeLast; ++n) {
        const PlainText text = PlainLine(static_cast<uint16_t>(n), true);
        if (Decoder.ScreenImageFlag == ScreenImageForm::None && text.view().starts_with("-C-")) continue;
        const bool written = platform::WriteOutput(file, FileLine(text, utf8));
        if (file.end == platform::WriteEnd::Stopped || EscTypedWhileSending()) {
            EndAtEsc(file);
            return false;
        }
        if (!written) {
            ReportWriteError(file);
            return false;
        }
    }
    return true;
}

}  // namespace

// Asks for the range and the name, asks before overwriting, and writes the
// file; the name is kept as the next command's default.
void SendToFile() {
    OutputScope();
    if (Prompts.PromptKey == keys::Esc) return;
    SendFile.SendFileName =
        AskString("Filename to send to: ", SendFile.SendFileName).substr(0, FileNameCapacity);
    if (Prompts.PromptKey == keys::Esc) {
        ShowStatusBar();
        return;
    }
    const std::string path = platform::LocaleFromCp437(SendFile.SendFileName);
    if (platform::PathExists(path) && !MayOverwrite()) return;
    platform::OutputFile file;
    if (!platform::CreateOutputFile(file, path, EscTypedWhileSending)) {
        ShowMessage("Cannot create " + SendFile.SendFileName);
        ShowStatusBar();
        return;
    }
    ShowSendingNotice();
    if (!WriteRange(file)) return;
    if (!platform::CloseOutputFile(file)) {
        if (file.end == platform::WriteEnd::Stopped) {
            EndAtEsc(file);
            return;
        }
        ShowMessage("File write error");
    }
    Decoder.ScreenImageFlag = ScreenImageForm::None;
    ShowStatusBar();
}

}  // namespace quire
