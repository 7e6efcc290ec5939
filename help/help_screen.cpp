// The help screen: the first screenful of HELP.DOC in a frame, each line's
// label up to its first colon in yellow, until any key gives the page back.
// HELP.DOC is a DOS text file; on this system a bare line feed ends a line too.
#include "help/help_screen.h"

#include <cstdio>
#include <string>
#include <vector>

#include "navigation/info_box.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "viewer/prompts.h"
#include "viewer/status_bar.h"
#include "viewer/window.h"

namespace quire {

namespace {

constexpr int EndOfFile = 0x1A;  // the DOS end-of-file mark
constexpr size_t LineCapacity = 255;

// True at the file's end (or a read error) or at its end mark.
bool AtEnd(std::FILE* file) {
    int c = std::getc(file);
    if (c == EOF) return true;
    std::ungetc(c, file);
    return c == EndOfFile;
}

// Reads one line up to its CR (a LF after it is skipped) or a bare LF; the
// end mark is left unread. Characters past 255 are skipped. False on a read error.
bool ReadHelpLine(std::FILE* file, std::string& line) {
    line.clear();
    for (;;) {
        int c = std::getc(file);
        if (c == EOF) return std::ferror(file) == 0;
        if (c == EndOfFile) {
            std::ungetc(c, file);
            return true;
        }
        if (c == '\n') return true;
        if (c == '\r') {
            int next = std::getc(file);
            if (next != '\n' && next != EOF) std::ungetc(next, file);
            return true;
        }
        if (line.size() < LineCapacity) line += static_cast<char>(c);
    }
}

// One help line on its row: the label up to the first colon in yellow, the rest
// in the help foreground.
void DrawHelpLine(const std::string& line, int row, int fore, int back) {
    int column = 2;
    size_t rest = 0;
    size_t colon = line.find(':');
    if (colon != std::string::npos) {
        rest = colon + 1;
        WriteAt(column, row, MakeAttribute(colour::Yellow, back), std::string_view(line).substr(0, rest));
        column += static_cast<int>(rest);
    }
    WriteAt(column, row, MakeAttribute(fore, back), std::string_view(line).substr(rest));
}

// The lines the help screen can show at most, those of a 255-row screen, read
// once so that a resize can show more or fewer of them without reading again.
// A read error ends the reading; the lines read so far stay.
std::vector<std::string> ReadHelpLines(std::FILE* file) {
    std::vector<std::string> lines;
    std::string line;
    while (static_cast<int>(lines.size()) <= MaxScreenRows - 5 && !AtEnd(file)) {
        if (!ReadHelpLine(file, line)) break;
        lines.push_back(line);
    }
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
    std::FILE* file = std::fopen(HelpFile.HelpFilePath.c_str(), "rb");
    if (file == nullptr) {
        ShowMessage(NotFound);
        return;
    }
    const std::vector<std::string> lines = ReadHelpLines(file);
    std::fclose(file);
    DrawHelpScreen(lines, colours);
    ReadKeyRedrawing([&] { DrawHelpScreen(lines, colours); });
    ShowPageAndBars();
}

}  // namespace quire
