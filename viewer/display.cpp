// Display set-up and colour schemes: the screen's rows and adapter class, the
// meaning of attribute bit 7, the nineteen colour schemes with the colour roles
// they set, the colour parameter of the command line, the Alt-C step, and the
// shutdown that gives the screen back.
#include "viewer/display.h"

#include <array>
#include <cstdio>
#include <optional>
#include <string_view>

#include "manuscript/areas.h"
#include "platform/display.h"
#include "platform/process.h"
#include "screen/console.h"
#include "screen/saved_windows.h"
#include "screen/video.h"
#include "viewer/status_bar.h"
#include "viewer/window.h"

namespace quire {

ColourRoles Colours;
DisplayState Display;

namespace {

// One row of the scheme table: the five roles a scheme sets.
struct SchemeColours {
    uint8_t normal, highlight1, highlight2, highlight3, status;
};

// The schemes by number; row 1 stands for the author's colours in the header.
constexpr std::array<SchemeColours, SchemeCount> SchemeTable{{
    {0x07, 0x0E, 0x0A, 0x0F, 0x70},  // 0
    {0x07, 0x0E, 0x0A, 0x0F, 0x70},  // 1: replaced by the header's bytes
    {0x07, 0x0C, 0x0E, 0x0A, 0x40},  // 2
    {0x07, 0x0E, 0x0F, 0x03, 0x80},  // 3
    {0x07, 0x0F, 0x0E, 0x03, 0x1E},  // 4
    {0x0F, 0x0E, 0x0B, 0x0A, 0x4F},  // 5
    {0x02, 0x03, 0x0E, 0x0F, 0x80},  // 6
    {0x0E, 0x0F, 0x0A, 0x0B, 0x1F},  // 7
    {0x03, 0x0F, 0x0E, 0x04, 0x90},  // 8
    {0x03, 0x0F, 0x02, 0x04, 0x30},  // 9
    {0x1F, 0x1E, 0x1A, 0x1C, 0x90},  // 10
    {0x1F, 0x1E, 0x1A, 0x13, 0x70},  // 11
    {0x1F, 0x1E, 0x1A, 0x1B, 0x30},  // 12
    {0x1E, 0x1F, 0x1B, 0x17, 0x70},  // 13
    {0x1A, 0x1F, 0x1E, 0x1B, 0x90},  // 14
    {0x9F, 0x9E, 0x9A, 0x9B, 0x70},  // 15
    {0x5E, 0x5F, 0x5A, 0x5B, 0x40},  // 16
    {0x8F, 0x8E, 0x8A, 0x8B, 0x70},  // 17
    {0xF0, 0xF1, 0xF4, 0xF2, 0x70},  // 18
}};

constexpr uint8_t AuthorScheme = 1;
constexpr uint8_t LastScheme = SchemeCount - 1;

// The value of a hexadecimal digit, or -1.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The exit code of a command-line parameter the viewer cannot use.
constexpr int BadParameterExit = 2;

// Ends the program on a colour parameter it cannot use, with the valid range
// on standard error and an exit code that says it failed.
[[noreturn]] void RejectColourParameter() {
    RestoreBlink(Display.AdapterClass);
    ShowCursor();
    platform::CloseDisplay();
    std::fputs("\nValid colours 0..18\n", stderr);
    platform::EndProgram(BadParameterExit);
}

}  // namespace

// Reads a whole number as the command line gives it: leading spaces, an
// optional sign, then decimal digits or "$" and hexadecimal digits, and nothing
// after them. Nothing when the text is not such a number.
std::optional<int> ReadWholeNumber(std::string_view text) {
    size_t p = 0;
    while (p < text.size() && text[p] == ' ') ++p;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
    int base = 10;
    if (p < text.size() && text[p] == '$') {
        base = 16;
        ++p;
    }
    if (p == text.size()) return std::nullopt;
    int value = 0;
    for (; p < text.size(); ++p) {
        int digit = HexDigit(text[p]);
        if (digit < 0 || digit >= base) return std::nullopt;
        value = value * base + digit;
    }
    return negative ? -value : value;
}

// Finds out the screen: its rows, its adapter class; the cursor is hidden.
// The terminal is always in a text mode (3, or 7 without colours), so no mode
// switch is needed.
void SetUpDisplay() {
    ResizeGrid(platform::DisplayRows());
    SetAdapterClass();
    HideCursor();
}

// Works out the adapter class and gives attribute bit 7 the bright backgrounds.
void SetAdapterClass() {
    if (!IsColourDisplay()) {
        Display.AdapterClass = 1;
    } else {
        Display.AdapterClass = HasEgaOrVga() ? 3 : 2;
    }
    BrightBackgrounds(Display.AdapterClass);
}

// Makes attribute bit 7 a bright background. A terminal never blinks a cell:
// there bit 7 is always the bright background, whatever the class.
void BrightBackgrounds(int) {}

// Gives bit 7 back its blinking meaning; the terminal's own state returns when
// the display is closed, so there is nothing to switch here.
void RestoreBlink(int) {}

// Sets the five colour roles from a scheme; above 18 counts as 18.
void ApplyColourScheme(uint8_t scheme) {
    if (scheme > LastScheme) scheme = LastScheme;
    SchemeColours row = SchemeTable[scheme];
    if (scheme == AuthorScheme) {
        row = {HeaderByte(offset::NormalColour1), HeaderByte(offset::Highlight1Colour1),
               HeaderByte(offset::Highlight2Colour1), HeaderByte(offset::Highlight3Colour1),
               HeaderByte(offset::StatusColour1)};
    }
    if (scheme == 0 && !IsColourDisplay()) row.highlight2 = row.highlight3 = 0x0E;
    Colours.NormalColour = row.normal;
    Colours.Highlight1Colour = row.highlight1;
    Colours.Highlight2Colour = row.highlight2;
    Colours.Highlight3Colour = row.highlight3;
    Colours.StatusColour = row.status;
}

// Chooses the start-up scheme: the author's on a colour display (else 0), or
// the one parameter when there is exactly one; a bad one ends the program.
void SchemeFromCommandLine() {
    ApplyColourScheme(IsColourDisplay() ? SchemeNumber() : 0);
    if (Display.Parameters.size() != 1) return;
    std::string_view parameter = std::string_view(Display.Parameters[0]).substr(0, 6);
    std::optional<int> number = ReadWholeNumber(parameter);
    if (!number || *number < 0 || *number > LastScheme) RejectColourParameter();
    ApplyColourScheme(static_cast<uint8_t>(*number));
}

// MessageColour follows the author's scheme: white on black for 4 and 7, whose
// bars are blue, white on blue otherwise.
void SetMessageColour() {
    uint8_t scheme = SchemeNumber();
    Colours.MessageColour = scheme == 4 || scheme == 7 ? MakeAttribute(15, 0) : MakeAttribute(15, 1);
}

// Alt-C: the next scheme in the cycle 0..18, drawn at once.
void NextColourScheme() {
    SetSchemeNumber(SchemeNumber() >= LastScheme ? 0 : SchemeNumber() + 1);
    ApplyColourScheme(SchemeNumber());
    SetMessageColour();
    ShowStatusBar();
    RedrawPage();
}

// Gives the screen back: blinking, cursor, the attribute found at start, a
// cleared screen, and the terminal as it was found.
void Shutdown() {
    RestoreBlink(Display.AdapterClass);
    ShowCursor();
    SetTextAttribute(Display.StartupAttribute);
    ClearConsole();
    platform::CloseDisplay();
}

}  // namespace quire
