// The help screen: the first screenful of HELP.DOC in a frame, each line's
// label up to its first colon in yellow, until any key gives the page back.
// HELP.DOC is a DOS text file; on this system a bare line feed ends a line too.
// The file is looked for when the help is first asked for, and the copy the
// viewer carries stands in when there is none; only a regular file is read,
// and only its first megabyte.
#include "help/help_screen.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "help/carried_help.h"
#include "navigation/info_box.h"
#include "platform/files.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "viewer/prompts.h"
#include "viewer/status_bar.h"
#include "viewer/window.h"

namespace quire {

namespace {

constexpr char EndOfFile = 0x1A;  // the DOS end-of-file mark
constexpr size_t LineCapacity = 255;
constexpr size_t HelpPathCapacity = 80;
// The most of the file read: far more than a screenful of lines, even with
// long ones whose rest is skipped.
constexpr size_t HelpReadLimit = 1 << 20;

// The help file's path: HELP.DOC, or help.doc, in the first of its places
// that holds one whose path fits the 80 characters HelpFilePath may hold.
// Sought once, on the first call: start-up need not pay for the stat calls.
const std::string& HelpFilePath() {
    if (!HelpFile.HelpFileSought) {
        HelpFile.HelpFilePath =
            platform::FindRegularFile(platform::HelpFilePlaces(), {"HELP.DOC", "help.doc"}, HelpPathCapacity);
        HelpFile.HelpFileSought = true;
    }
    return HelpFile.HelpFilePath;
}

// The help text: the help file's bytes, or the carried copy's when there is no
// file. False when the file found cannot be read.
bool ReadHelpText(std::string& bytes) {
    const std::string& path = HelpFilePath();
    if (!path.empty()) return platform::ReadRegularFile(path, HelpReadLimit, bytes);
    bytes = CarriedHelp();
    return true;
}

// True at the text's end or at its end mark.
bool AtEnd(std::string_view text) { return text.empty() || text.front() == EndOfFile; }

// Takes one line off the text, up to its CR (a LF after it is skipped) or a
// bare LF; the end mark is left in place. Characters past 255 are skipped.
std::string_view NextHelpLine(std::string_view& text) {
    const size_t end = std::min(text.find_first_of(std::string_view("\r\n\x1A", 3)), text.size());
    std::string_view line = text.substr(0, std::min(end, LineCapacity));
    text.remove_prefix(end);
    if (text.starts_with("\r\n")) {
        text.remove_prefix(2);
    } else if (!text.empty() && text.front() != EndOfFile) {
        text.remove_prefix(1);
    }
    return line;
}

// One help line on its row: the label up to the first colon in yellow, the rest
// in the help foreground.
void DrawHelpLine(std::string_view line, int row, int fore, int back) {
    int column = 2;
    size_t rest = 0;
    size_t colon = line.find(':');
    if (colon != std::string::npos) {
        rest = colon + 1;
        WriteAt(column, row, MakeAttribute(colour::Yellow, back), line.substr(0, rest));
        column += static_cast<int>(rest);
    }
    WriteAt(column, row, MakeAttribute(fore, back), line.substr(rest));
}

// The lines the help screen can show at most, those of a 255-row screen, taken
// once so that a resize can show more or fewer of them without reading again.
std::vector<std::string> ReadHelpLines(std::string_view text) {
    std::vector<std::string> lines;
    while (static_cast<int>(lines.size()) <= MaxScreenRows - 5 && !AtEnd(text))
        lines.emplace_back(NextHelpLine(text));
    return lines;
}

// The help screen at the current size: the frame, the first ScreenRows - 4
// lines, and the key hint.
void DrawHelpScreen(const std::vector<std::string>& lines, ColourPair colours) {
    int rows = Video.ScreenRows;
    FillRect(1, 1, ScreenColumns, rows, colours.fore, colours.back, ' ');
    DrawFrame(1, 1, ScreenColumns, rows, colours.fore, colours.back, SingleLines);
    CentreOnRow(1, ScreenColumns, 1, MakeAttribute(colour::Yellow, colours.back), " Help ");
    for (int n = 1; n <= static_cast<int>(lines.size()) && n <= rows - 4; ++n)
        DrawHelpLine(lines[n - 1], n + 2, colours.fore, colours.back);
    CentreOnRow(1, ScreenColumns, rows, MakeAttribute(colour::Yellow, colours.back), " Press any key ");
}

}  // namespace

// The H and F1 command.
void ShowHelp() {
    constexpr std::string_view NotFound = "Cannot find HELP.DOC";
    if (!HelpFile.HelpFileFound) {
        ShowMessage(NotFound);
        return;
    }
    ColourPair colours = InfoColours();
    std::string bytes;
    if (!ReadHelpText(bytes)) {
        ShowMessage(NotFound);
        return;
    }
    const std::vector<std::string> lines = ReadHelpLines(bytes);
    DrawHelpScreen(lines, colours);
    ReadKeyRedrawing([&] { DrawHelpScreen(lines, colours); });
    ShowPageAndBars();
}

}  // namespace quire
