// The To file command: its questions, and the lines of the range written as a
// text file: two empty lines, then each line behind the margin with highlights
// as "<" and ">", form feeds as spaces and "~" left out. An earlier file is
// replaced only by a complete text: Esc and failed writes leave it as it was.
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
constexpr std::string_view LineEnd = "\r\n";

// The line's plain text as the file holds it, behind the margin.
std::string FileLine(const PlainText& text) {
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
    line += LineEnd;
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
    if (!platform::WriteOutput(file, "\r\n\r\n")) {
        ReportWriteError(file);
        return false;
    }
    for (int n = Range.RangeFirst; n <= Range.RangeLast; ++n) {
        const PlainText text = PlainLine(static_cast<uint16_t>(n), true);
        if (Decoder.ScreenImageFlag == ScreenImageForm::None && text.view().starts_with("-C-")) continue;
        const bool written = platform::WriteOutput(file, FileLine(text));
        if (EscTyped([] {
                ShowPageAndBars();
                ShowSendingNotice();
            })) {
            platform::AbandonOutputFile(file);
            ShowStatusBar();
            RedrawPage();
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
    if (!platform::CreateOutputFile(file, path)) {
        ShowMessage("Cannot create " + SendFile.SendFileName);
        ShowStatusBar();
        return;
    }
    ShowSendingNotice();
    if (!WriteRange(file)) return;
    if (!platform::CloseOutputFile(file)) ShowMessage("File write error");
    Decoder.ScreenImageFlag = ScreenImageForm::None;
    ShowStatusBar();
}

}  // namespace quire
