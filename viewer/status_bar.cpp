// The title row and the key-hint row, worked out afresh on every call, the
// position display that follows every key, and the small writers that the
// prompts and boxes of the other commands share.
#include "viewer/status_bar.h"

#include <algorithm>

#include "manuscript/areas.h"
#include "screen/console.h"
#include "screen/saved_windows.h"
#include "screen/video.h"
#include "viewer/display.h"
#include "viewer/window.h"

namespace quire {

HelpFileState HelpFile;

namespace {

constexpr std::string_view ArrowsHint = "\x18/\x19, ";
constexpr std::string_view PagingHint = "PgUp/Dn,Hm,End, <F>ind, <R>epeat, ";
constexpr std::string_view QuitHint = " <Q>uit ";
constexpr size_t OutputHintWidth = 19;
constexpr std::string_view SectionSign = "\x15-";

// The hint at the right end of the title row.
std::string TitleHint() {
    if (SectionTitleCount() == 0) return " <H>elp, <I>nfo ";
    std::string hint = HelpFile.HelpFileFound ? " F1, " : "";
    return hint + "<M>enu, <I>nfo ";
}

// The output commands the header allows, padded to their place's width.
std::string OutputHint() {
    std::string hint;
    if (OutputPermission() == 1) hint = "<P>rint, ";
    if (OutputPermission() == 2) hint = "<P>rint, <T>o file,";
    hint.resize(OutputHintWidth, ' ');
    return hint;
}

// Writes count spaces from a column of row 1; nothing for a count of 0 or less.
void WriteGap(int column, int count) {
    if (count > 0) WriteAt(column, 1, Colours.StatusColour, std::string(count, ' '));
}

}  // namespace

// Draws the title row and the key-hint row whole, then the position.
void ShowStatusBar() {
    std::string_view title = ManuscriptTitle();
    std::string hint = TitleHint();
    std::string titleRow(title);
    titleRow.append(ScreenColumns - hint.size() - title.size(), ' ');
    WriteAt(1, 1, Colours.StatusColour, titleRow + hint);

    std::string keyRow = " L: " + std::string(10, ' ');
    keyRow.append(ArrowsHint).append(PagingHint).append(OutputHint()).append(QuitHint);
    CentreOnRow(1, ScreenColumns, Video.ScreenRows, Colours.StatusColour, keyRow);
    ShowPosition();
}

// Shows the line on the last window row with the share read so far, and the
// title of the section being read.
void ShowPosition() {
    int lineCount = LineCount();
    int last = std::min(Window.TopLine + Video.ScreenRows - 3, lineCount);
    int percent = (last * 200 + lineCount) / (2 * lineCount);  // nearest, halves up
    std::string position = NumberText(last, 5) + NumberText(percent, 4) + "%";
    WriteAt(4, Video.ScreenRows, Colours.StatusColour, position);

    int n = SectionTitleCount();
    if (n == 0) return;
    int left = static_cast<int>(ManuscriptTitle().size()) + 3;
    int right = HelpFile.HelpFileFound ? 60 : 65;
    int k = n;
    for (int i = 1; i <= n - 1; ++i) {
        if (SectionFirstLine(i + 1) > Window.TopLine) {
            k = i;
            break;
        }
    }
    ShowSectionName(k, left, right);
}

// Centres the title of section k between the limits on the title row, after
// blanking what an older, longer title left there, up to the right limit
// itself. A title as wide as the limits fills them; a wider one is cut at the
// right limit, so that it never runs into the hint and no character of it
// outlives a later title.
void ShowSectionName(int k, int left, int right) {
    std::string name(SectionTitle(k));
    TrimRight(name);
    int length = static_cast<int>(name.size());
    int t = static_cast<int>(ManuscriptTitle().size());
    while (length + left >= right - 1 && left > std::max(12, t + 2)) --left;
    int x = left + (right - left) / 2 - length / 2;
    WriteGap(t + 1, x - t - 1);
    WriteGap(x + length, right + 1 - (x + length));
    std::string text = std::string(SectionSign) + name;
    text.resize(std::min<size_t>(text.size(), std::max(right - left + 1, 0)));
    CentreOnRow(left, right, 1, Colours.StatusColour, text);
}

// Writes at the console cursor in the console's attribute; the cursor moves behind.
void WriteAtCursor(std::string_view text) {
    int column = CursorColumn(), row = CursorRow();
    WriteAt(column, row, TextAttribute(), text);
    MoveCursor(column + static_cast<int>(text.size()), row);
}

// Writes text centred between two columns; a text as wide as the span or wider
// starts at the left column.
void CentreOnRow(int left, int right, int row, uint8_t attribute, std::string_view text) {
    WriteAt(CentredColumn(left, right, static_cast<int>(text.size())), row, attribute, text);
}

// Blanks the bottom row in NormalColour.
void ClearBottomRow() { WriteAt(1, Video.ScreenRows, Colours.NormalColour, std::string(ScreenColumns, ' ')); }

// Makes NormalColour the console's attribute.
void UseNormalColour() { SetTextAttribute(Colours.NormalColour); }

// The value in decimal, right-aligned in width columns (wider when it needs more).
std::string NumberText(uint16_t value, int width) {
    std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) < width) digits.insert(0, width - digits.size(), ' ');
    return digits;
}

// Removes trailing spaces.
void TrimRight(std::string& text) {
    size_t end = text.find_last_not_of(' ');
    text.erase(end == std::string::npos ? 0 : end + 1);
}

}  // namespace quire
