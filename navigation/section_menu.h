// The full-screen menu of the section titles: their one-time preparation, the
// one-, two- and three-column layouts, the key loop and the Quit box.
#pragma once
#include <cstdint>

namespace quire {

struct MenuState {
    uint8_t MenuItemWidth = 0;
    uint8_t MenuSelection = 1;
    uint8_t MenuColour = 0x07;
    uint8_t MenuBarColour = 0x70;
};
extern MenuState Menu;

// Where the titles stand, worked out at every (re)draw.
struct MenuLayout {
    int columns = 1;
    int r1 = 0;     // titles in the first column
    int last2 = 0;  // last title of the second column (three columns)
    int base = 0;   // title i of a column is on row base + its place in the column
    int x1 = 0, x2 = 0, x3 = 0;
};
MenuLayout LayOutMenu();
void PrepareSectionTitles();
void ShowSectionMenu();
void SelectSectionTitle();

}  // namespace quire
