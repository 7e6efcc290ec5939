// The section menu: the one-time trimming and padding of the section titles,
// the one-, two- and three-column layouts, the colours and ornaments, the key
// loop with its Quit box, and the jump to the chosen section.
#include "navigation/section_menu.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "manuscript/areas.h"
#include "platform/process.h"
#include "screen/console.h"
#include "screen/keyboard.h"
#include "screen/saved_windows.h"
#include "screen/video.h"
#include "viewer/display.h"
#include "viewer/prompts.h"
#include "viewer/status_bar.h"
#include "viewer/window.h"

namespace quire {

MenuState Menu;

namespace {

constexpr std::string_view MenuHint =
    " Select with arrow keys, Enter to accept, <C>ancel, Escape or \"Q\" to quit ";
constexpr std::string_view QuitQuestion = "Quit ? (Y/N)";
constexpr int CutWidth = 22;  // the title width that three columns leave room for

struct MenuColourPair {
    uint8_t menu, bar;
};

// Menu colour schemes 2 to 10 on a colour display (scheme 1 is the author's).
constexpr MenuColourPair SchemeColours[] = {
    {0x07, 0x30}, {0x07, 0x40}, {0x4F, 0x30}, {0x2F, 0x02}, {0x02, 0x70},
    {0x02, 0x20}, {0x6F, 0xE0}, {0x9F, 0x0F}, {0x9F, 0xF0},
};

// The side pieces of the heading band.
struct MenuOrnament {
    std::string left;   // 20 characters
    std::string right;  // 19 characters
};

// The menu foreground: MenuColour's low four bits.
int MenuFore() { return Menu.MenuColour & 0x0F; }

// The menu background: MenuColour's high four bits.
int MenuBack() { return Menu.MenuColour >> 4; }

// MenuColour and MenuBarColour for the display and the menu colour scheme.
void ChooseMenuColours() {
    if (!IsColourDisplay()) {
        Menu.MenuColour = 0x0F;
        Menu.MenuBarColour = 0x70;
        return;
    }
    if (MenuColourScheme() > 50) SetMenuColourScheme(1);
    int scheme = MenuColourScheme() % 10;
    if (scheme == 0) scheme = 10;
    if (scheme == 1) {
        Menu.MenuColour = HeaderByte(offset::MenuColour1);
        Menu.MenuBarColour = HeaderByte(offset::MenuBarColour1);
    } else {
        Menu.MenuColour = SchemeColours[scheme - 2].menu;
        Menu.MenuBarColour = SchemeColours[scheme - 2].bar;
    }
}

// The ornaments follow the menu colour scheme: a shade ramp up to 10, then one
// solid shade for each range of ten.
MenuOrnament OrnamentFor(uint8_t scheme) {
    if (scheme <= 10) {
        return {std::string(11, '\xB0') + std::string(5, '\xB1') + std::string(3, '\xB2') + '\xDB',
                '\xDB' + std::string(3, '\xB2') + std::string(5, '\xB1') + std::string(10, '\xB0')};
    }
    char shade = scheme <= 20 ? '\xB0' : scheme <= 30 ? '\xB1' : scheme <= 40 ? '\xB2' : '\xDB';
    return {std::string(20, shade), std::string(19, shade)};
}

// Every title cut to the width of a three-column layout, for the rest of the run.
void CutTitles() {
    for (int i = 1; i <= SectionTitleCount(); ++i) {
        std::string title(SectionTitle(i));
        title.resize(CutWidth, ' ');
        SetSectionTitle(i, title);
    }
    Menu.MenuItemWidth = CutWidth;
}

// The column (1 to 3) that holds a title.
int Column(const MenuLayout& layout, int title) {
    if (title <= layout.r1) return 1;
    return layout.columns == 2 || title <= layout.last2 ? 2 : 3;
}

// Draws title i at its place in the layout.
void DrawTitle(const MenuLayout& layout, int title, uint8_t attribute) {
    int column = Column(layout, title);
    int x = column == 1 ? layout.x1 : column == 2 ? layout.x2 : layout.x3;
    int above = column == 1 ? 0 : column == 2 ? layout.r1 : layout.last2;  // titles of earlier columns
    WriteAt(x, layout.base + title - above, attribute, SectionTitle(title));
}

// The band of ornaments and headings over the top rows; none without headings.
void DrawHeadingBand() {
    int headings = MenuHeadingCount();
    if (headings == 0) return;
    MenuOrnament ornament = OrnamentFor(MenuColourScheme());
    auto bandRow = [&](int row, char middle) {
        WriteAt(1, row, Menu.MenuColour, ornament.left + std::string(41, middle) + ornament.right);
    };
    bandRow(1, '\xDF');
    for (int j = 1; j <= headings; ++j) {
        bandRow(j + 1, ' ');
        WriteCentred(1, ScreenColumns, j + 1, colour::Yellow, MenuBack(), MenuHeading(j));
    }
    bandRow(headings + 2, '\xDC');
}

// Frame, heading band, titles with the bar, and the hint row.
void DrawMenu(const MenuLayout& layout) {
    DrawFrame(1, 1, ScreenColumns, Video.ScreenRows, MenuFore(), MenuBack(), SingleLines);
    DrawHeadingBand();
    for (int i = 1; i <= SectionTitleCount(); ++i) DrawTitle(layout, i, Menu.MenuColour);
    DrawTitle(layout, Menu.MenuSelection, Menu.MenuBarColour);
    SetTextAttribute(Menu.MenuColour);
    CentreOnRow(1, ScreenColumns, Video.ScreenRows, Menu.MenuColour, MenuHint);
}

// The whole menu afresh at the current size: the cleared screen, then the
// menu laid out and drawn. Returns the layout.
MenuLayout RedrawMenu() {
    FillRect(1, 1, ScreenColumns, Video.ScreenRows, MenuFore(), MenuBack(), ' ');
    MenuLayout layout = LayOutMenu();
    DrawMenu(layout);
    return layout;
}

// The new selection after Left or Right.
int SidewaysStep(const MenuLayout& layout, int selection, bool left) {
    int n = SectionTitleCount();
    if (layout.columns == 2)
        return std::min(selection > layout.r1 ? selection - layout.r1 : selection + layout.r1, n);
    switch (Column(layout, selection)) {
        case 1: return left ? std::min(selection + layout.last2, n) : selection + layout.r1;
        case 2: return left ? selection - layout.r1 : std::min(selection - layout.r1 + layout.last2, n);
        default: return left ? selection - layout.last2 + layout.r1 : selection - layout.last2;
    }
}

// Moves the bar for an extended key (its code up-cased); other keys do nothing.
void MoveSelection(const MenuLayout& layout, uint8_t code) {
    int n = SectionTitleCount(), selection = Menu.MenuSelection;
    switch (code) {
        case keys::Up: selection = selection > 1 ? selection - 1 : n; break;
        case keys::Down: selection = selection < n ? selection + 1 : 1; break;
        case keys::Home: selection = 1; break;
        case keys::End: selection = n; break;
        case keys::Left:
        case keys::Right:
            if (layout.columns > 1) selection = SidewaysStep(layout, selection, code == keys::Left);
            break;
    }
    Menu.MenuSelection = static_cast<uint8_t>(selection);
}

// Ends the program from the menu, the screen given back first.
[[noreturn]] void EndFromMenu() {
    Shutdown();
    platform::EndProgram(0);
}

// The top row of the Quit box's question, r: about the middle of the screen.
int QuitBoxRow() { return Video.ScreenRows / 2 - (MenuHeadingCount() < 3 ? 1 : 0); }

// The Quit box with its question over the menu.
void DrawQuitBox() {
    int r = QuitBoxRow();
    FillRect(21, r - 1, 61, r + 5, MenuFore(), MenuBack(), ' ');
    DrawFrame(21, r - 1, 61, r + 5, MenuFore(), MenuBack(), DoubleLines);
    WriteAt(35, r + 2, Menu.MenuColour, QuitQuestion);
}

// The Quit box: Q or Y ends the program, Esc or N gives the menu back. A
// resize draws the menu and the box afresh at the new size.
void AskToQuitFromMenu(MenuLayout& layout) {
    DrawQuitBox();
    for (;;) {
        uint8_t code = UpperCaseKey(ReadKeyRedrawing([&] {
            layout = RedrawMenu();
            DrawTitle(layout, Menu.MenuSelection, Menu.MenuColour);  // the bar is off while the box asks
            DrawQuitBox();
        }));
        if (code == 'Q' || code == 'Y') EndFromMenu();
        if (code == keys::Esc || code == 'N') break;
    }
    int r = QuitBoxRow();
    FillRect(21, r - 1, 61, r + 5, MenuFore(), MenuBack(), ' ');
    layout = LayOutMenu();
    DrawMenu(layout);
}

// The first line of the chosen section, kept inside the manuscript; the window
// stays where it is for a title that has no section.
uint16_t ChosenSectionLine() {
    if (Menu.MenuSelection > SectionCount()) return Window.TopLine;
    return std::clamp<uint16_t>(SectionFirstLine(Menu.MenuSelection), 1, LineCount());
}

}  // namespace

// Trims the titles' trailing blanks and pads them all to the longest one's width.
void PrepareSectionTitles() {
    size_t width = 0;
    for (int i = 1; i <= SectionTitleCount(); ++i) {
        std::string title(SectionTitle(i));
        TrimRight(title);
        SetSectionTitle(i, title);
        width = std::max(width, title.size());
    }
    for (int i = 1; i <= SectionTitleCount(); ++i) {
        std::string title(SectionTitle(i));
        title.resize(width, ' ');
        SetSectionTitle(i, title);
    }
    Menu.MenuItemWidth = static_cast<uint8_t>(width);
}

// Works out columns, rows and start columns from the title count and width;
// three columns first cut wider titles to 22 characters.
MenuLayout LayOutMenu() {
    int n = SectionTitleCount();
    MenuLayout layout;
    if (n <= 16) {
        int w = Menu.MenuItemWidth;
        layout.r1 = n;
        layout.x1 = 41 - w / 2;
        layout.base = 14 - n / 2 + (n < 7 ? -1 : 0) + (n == 16 ? 1 : 0);
    } else if (n <= 32) {
        int w = Menu.MenuItemWidth;
        layout.columns = 2;
        layout.r1 = (n + 1) / 2;
        layout.x1 = 21 - w / 2;
        layout.x2 = 61 - w / 2;
        layout.base = 14 - layout.r1 / 2 + (n > 30 ? 1 : 0);
    } else {
        if (Menu.MenuItemWidth > CutWidth) CutTitles();
        int w = Menu.MenuItemWidth;
        layout.columns = 3;
        layout.r1 = (n + 2) / 3;
        layout.last2 = layout.r1 + (n - layout.r1 + 1) / 2;
        layout.x1 = 17 - w / 2;
        layout.x2 = 41 - w / 2;
        layout.x3 = 65 - w / 2;
        layout.base = 14 - layout.r1 / 2;
    }
    // The longest column, 19 titles of 55 or 56, would end on the hint row of
    // a 24-row screen: it moves up so that its last title stays above it.
    layout.base = std::min(layout.base, Video.ScreenRows - 1 - layout.r1);
    return layout;
}

// Draws the menu and runs its keys until a title is accepted (PromptKey 0) or
// the menu is cancelled (PromptKey 27); Q and the Quit box end the program.
// A resize lays the menu out and draws it afresh at the new size.
void SelectSectionTitle() {
    MenuLayout layout = LayOutMenu();
    DrawMenu(layout);
    for (;;) {
        uint8_t code = UpperCaseKey(ReadKeyRedrawing([&] { layout = RedrawMenu(); }));
        bool extended = Keyboard.ExtendedKey;
        DrawTitle(layout, Menu.MenuSelection, Menu.MenuColour);
        bool done = false;
        if (extended) {
            MoveSelection(layout, code);
        } else if (code == keys::Enter || code == 'C') {
            Prompts.PromptKey = code == keys::Enter ? 0 : keys::Esc;
            done = true;
        } else if (code == 'Q') {
            EndFromMenu();
        } else if (code == keys::Esc) {
            AskToQuitFromMenu(layout);
        }
        DrawTitle(layout, Menu.MenuSelection, Menu.MenuBarColour);
        if (done) break;
    }
    HideCursor();
}

// The M, F10 and Esc command: the menu on a cleared screen, then the page at
// the chosen section (or where it was, after a cancel).
void ShowSectionMenu() {
    BrightBackgrounds(Display.AdapterClass);
    ChooseMenuColours();
    FillRect(1, 1, ScreenColumns, Video.ScreenRows, MenuFore(), MenuBack(), ' ');
    SelectSectionTitle();
    if (Prompts.PromptKey != keys::Esc) Window.TopLine = ChosenSectionLine();
    ShowStatusBar();
    RedrawPage();
}

}  // namespace quire
