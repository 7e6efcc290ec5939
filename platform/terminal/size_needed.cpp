// The one line a terminal shrunk below 80x24 shows until it is large enough
// again: curses takes the small size for it, and takes the full one back when
// the display follows the next resize.
#include <curses.h>

#include <algorithm>
#include <string>

#include "platform/terminal/terminal.h"

namespace quire::terminal {

// Centred on the middle row, cut to the width when even that is too narrow.
void ShowSizeNeeded(int columns, int rows) {
    resizeterm(rows, columns);
    const std::string text =
        "quire needs at least 80x24 (now " + std::to_string(columns) + "x" + std::to_string(rows) + ")";
    const int length = std::min(static_cast<int>(text.size()), columns);
    erase();
    mvaddnstr(rows / 2, (columns - length) / 2, text.c_str(), length);
    curs_set(0);
    refresh();
}

}  // namespace quire::terminal
