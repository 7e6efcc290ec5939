// The frame builder: compares the grid with what the terminal shows, moves
// rows that moved as a scroll, then sends the changed cells with the cheapest
// cursor moves and only the colour changes they need, all from terminfo.
#include "platform/terminal/frame.h"

#include <term.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/cp437.h"
#include "platform/terminal/terminal.h"

namespace quire::terminal {

namespace {

constexpr int Columns = 80;
constexpr int MoveCost = 6;     // bytes of a cursor move, about
constexpr int ScrollCost = 30;  // bytes of a scroll, about, with its moves
// Bytes of cells sent again that no move to the right undercuts: the
// parameterised moves take four bytes at least.
constexpr int RewriteWins = 3;
using platform::Cell;

// A terminfo string as the description has it, or nullptr when it lacks it
// (absent, cancelled or empty).
const char* StringCapability(const char* value) {
    if (value == nullptr || value == reinterpret_cast<char*>(-1) || *value == '\0') return nullptr;
    return value;
}

// True when every conversion of the capability prints a number: a %s or %l
// would make the expansion take the number passed for it as a string's
// address.
bool TakesNumbersOnly(const char* capability) {
    for (size_t i = 0; capability[i] != '\0'; ++i) {
        if (capability[i] != '%') continue;
        size_t end = i + 1;
        if (capability[end] == '%') {  // a plain percent sign
            i = end;
            continue;
        }
        if (capability[end] == ':') ++end;
        while (capability[end] != '\0' && std::strchr("-+# .0123456789", capability[end]) != nullptr) ++end;
        if (capability[end] == 's' || capability[end] == 'l') return false;
        i = end - 1;  // what follows the flags is looked at next
    }
    return true;
}

}  // namespace

// A terminfo string that takes numbers, or nullptr when the description lacks
// it or gives it parameters of another kind.
const char* NumericCapability(const char* value) {
    value = StringCapability(value);
    return value != nullptr && TakesNumbersOnly(value) ? value : nullptr;
}

namespace {

// The ANSI colour of a PC colour number: the same colours in another order,
// the bright half 8 above.
int AnsiColour(int pcColour) {
    constexpr int Order[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return Order[pcColour & 7] + (pcColour & 8);
}

// Plain stand-ins where the locale cannot show the glyphs: the nearest ASCII
// character, so that arrows, marks, shades and accented letters still read as
// what they are, and line drawing as + - |.
constexpr std::string_view LowStandIns = " oo*****#o#*****><|!PS-|^v><L-^v";  // 00h-1Fh
constexpr std::string_view HighStandIns =                                     // 7Fh-FFh
    "^"
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--?\?!<>"
    ".:#|++++++|+++++"
    "++++-++++++++-++"
    "+++++++++++#_||-"
    "aBGpSsutFOOd8fen"
    "=+><||/~o..vn2# ";
static_assert(LowStandIns.size() == 0x20 && HighStandIns.size() == 0x81);

// The plain stand-in of a byte; printable ASCII stands for itself.
char PlainStandIn(uint8_t byte) {
    if (byte < 0x20) return LowStandIns[byte];
    if (byte < 0x7F) return static_cast<char>(byte);
    return HighStandIns[byte - 0x7F];
}

// A hash of one row of cells, to find rows that moved: eight bytes a step,
// each turned by a different amount, mixed at the end. Rows of equal hash are
// compared cell by cell before they count as equal.
uint64_t RowHash(const Cell* row) {
    static_assert(sizeof(Cell) == 2 && Columns * sizeof(Cell) % 8 == 0);
    const auto* bytes = reinterpret_cast<const unsigned char*>(row);
    uint64_t hash = 0;
    for (size_t offset = 0; offset < Columns * sizeof(Cell); offset += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + offset, 8);
        hash = std::rotl(hash, 7) ^ word;
    }
    hash = (hash ^ (hash >> 31)) * 0x9E3779B97F4A7C15ull;
    return hash ^ (hash >> 29);
}

// True when two cells show alike.
bool SameCell(const Cell& a, const Cell& b) {
    uint16_t x, y;  // both bytes compared at once
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

// The frame being built: the renderer and the grid it is brought up to.
struct Frame {
    Renderer& renderer;
    const Cell* cells;
    int rows;
    std::vector<uint8_t>& shownRows;  // 1: the terminal is known to show the grid's row
};

// The cell of the grid at (row, column), 0-based.
const Cell& GridCell(const Frame& frame, int row, int column) { return frame.cells[row * Columns + column]; }

// The cell the terminal shows at (row, column), 0-based.
Cell& ShownCell(Frame& frame, int row, int column) {
    return frame.renderer.shown.cells[row * Columns + column];
}

// True when the terminal is known to show the grid's cell.
bool CellShown(Frame& frame, int row, int column) {
    return frame.renderer.shown.rowKnown[row] &&
           SameCell(ShownCell(frame, row, column), GridCell(frame, row, column));
}

// True when the 80 cells are the same.
bool SameCells(const Cell* a, const Cell* b) { return std::memcmp(a, b, Columns * sizeof(Cell)) == 0; }

// True when the terminal is known to show the grid's whole row.
bool RowShown(const Frame& frame, int row) {
    const ShownScreen& shown = frame.renderer.shown;
    return shown.rowKnown[row] && SameCells(&shown.cells[row * Columns], frame.cells + row * Columns);
}

// The bytes of a capability with its parameters (none when first is -1),
// padding left out: from the renderer's store, or expanded and stored there.
// A copy: the next expansion may take its place in the store.
std::string Expanded(Renderer& renderer, const char* capability, int first = -1, int second = 0) {
    const auto key = reinterpret_cast<uintptr_t>(capability) * 31 + static_cast<uintptr_t>(first) * 131 +
                     static_cast<uintptr_t>(second);
    Expansion& kept = renderer.expansions[(key ^ (key >> 7)) % renderer.expansions.size()];
    if (kept.capability != capability || kept.first != first || kept.second != second) {
        kept.capability = capability;
        kept.first = first;
        kept.second = second;
        kept.bytes.clear();
        AppendCapability(kept.bytes, first < 0 ? capability : tiparm(capability, first, second));
    }
    return kept.bytes;
}

// Appends a parameterised capability.
void AppendParameterised(Renderer& renderer, const char* capability, int first, int second = 0) {
    renderer.out += Expanded(renderer, capability, first, second);
}

// The sequence that sets a colour, made once.
const std::string& ColourSequence(std::array<std::string, 16>& made, const char* capability, int colour) {
    if (made[colour].empty()) AppendCapability(made[colour], tiparm(capability, colour));
    return made[colour];
}

// Appends what takes the terminal from drawing in from (when known) to
// drawing in to. Video attributes and colours cannot be turned off one by
// one: losing one means all off and the rest set again.
void AppendLookChange(Renderer& renderer, std::string& out, const Look* from, const Look& to) {
    const Capabilities& caps = renderer.capabilities;
    Look now = from ? *from : Look{};
    if (!from || (now.bold && !to.bold) || (now.underline && !to.underline) || (now.reverse && !to.reverse) ||
        (now.fore >= 0 && to.fore < 0) || (now.back >= 0 && to.back < 0)) {
        AppendCapability(out, caps.attributesOff);
        now = Look{};
    }
    if (to.bold && !now.bold) AppendCapability(out, caps.bold);
    if (to.underline && !now.underline) AppendCapability(out, caps.underline);
    if (to.reverse && !now.reverse) AppendCapability(out, caps.reverse);
    if (to.fore != now.fore && to.fore >= 0)
        out += ColourSequence(renderer.foregrounds, caps.foreground, to.fore);
    if (to.back != now.back && to.back >= 0)
        out += ColourSequence(renderer.backgrounds, caps.background, to.back);
}

// The look drawn in reverse video that shows as this one: its two colours
// swapped. Only for two colours given and neither bold nor underline, which
// some terminals draw in the foreground colour as given, not as shown.
std::optional<Look> ReversedLook(const Renderer& renderer, const Look& look) {
    if (!renderer.capabilities.reverse || look.fore < 0 || look.back < 0 || look.bold || look.underline)
        return std::nullopt;
    Look reversed = look;
    std::swap(reversed.fore, reversed.back);
    reversed.reverse = !look.reverse;
    return reversed;
}

// True when text drawn in the two looks shows alike.
bool ShowsAlike(const Renderer& renderer, const Look& a, const Look& b) {
    if (a == b) return true;
    const std::optional<Look> reversed = ReversedLook(renderer, a);
    return reversed && *reversed == b;
}

// What a look is set for: text drawn in it may show in its reversed twin,
// while cells erased take the colours as set, so an erase needs the look
// itself.
enum class LookUse { Drawing, Erasing };

// Makes the terminal draw in the look, or for drawing in its reversed twin
// when that is shorter to reach: a status bar in the text's colours swapped
// is then one sequence away from the text.
void SetLook(Frame& frame, const Look& look, LookUse use) {
    Renderer& renderer = frame.renderer;
    ShownScreen& shown = renderer.shown;
    if (shown.lookKnown &&
        (use == LookUse::Drawing ? ShowsAlike(renderer, look, shown.look) : shown.look == look))
        return;
    const Look* from = shown.lookKnown ? &shown.look : nullptr;
    const size_t start = renderer.out.size();
    AppendLookChange(renderer, renderer.out, from, look);
    Look now = look;
    if (const std::optional<Look> reversed = ReversedLook(renderer, look);
        reversed && use == LookUse::Drawing) {
        std::string& twin = renderer.lookScratch;
        twin.clear();
        AppendLookChange(renderer, twin, from, *reversed);
        if (twin.size() < renderer.out.size() - start) {
            renderer.out.replace(start, std::string::npos, twin);
            now = *reversed;
        }
    }
    shown.look = now;
    shown.lookKnown = true;
    shown.lookAttribute = -1;
}

// The look of an attribute on this terminal, from the renderer's table.
const Look& LookFor(const Frame& frame, uint8_t attribute) {
    Renderer& renderer = frame.renderer;
    if (renderer.looksColours != renderer.capabilities.colours) {
        for (int byte = 0; byte < 256; ++byte)
            renderer.looks[byte] = LookOf(static_cast<uint8_t>(byte), renderer.capabilities.colours);
        renderer.looksColours = renderer.capabilities.colours;
    }
    return renderer.looks[attribute];
}

// True when the terminal draws in the attribute's look now.
bool LookIsCurrent(const Frame& frame, uint8_t attribute) {
    const ShownScreen& shown = frame.renderer.shown;
    return shown.lookKnown && (shown.lookAttribute == attribute ||
                               ShowsAlike(frame.renderer, LookFor(frame, attribute), shown.look));
}

// Makes the terminal draw in the attribute's look. The attribute is kept
// only for drawing: an erase may need the look itself where its twin shows.
void SetAttributeLook(Frame& frame, uint8_t attribute, LookUse use = LookUse::Drawing) {
    ShownScreen& shown = frame.renderer.shown;
    if (use == LookUse::Drawing && shown.lookKnown && shown.lookAttribute == attribute) return;
    SetLook(frame, LookFor(frame, attribute), use);
    shown.lookAttribute = attribute;
}

// True when cells erased while drawing in the look show exactly as spaces in
// it: with back colour erase for colours, and for a plain look without.
bool ErasesAs(const Frame& frame, const Look& look) {
    if (look.bold || look.underline || look.reverse) return false;
    return look.back < 0 || frame.renderer.capabilities.backColourErase;
}

// Sets the look whole lines are erased in: the attribute's, or on a terminal
// wider than the grid the terminal's own, which its columns past the grid keep.
void SetEraseLook(Frame& frame, uint8_t attribute) {
    if (frame.renderer.terminalColumns == Columns) {
        SetAttributeLook(frame, attribute, LookUse::Erasing);
    } else {
        SetLook(frame, Look{}, LookUse::Erasing);
    }
}

// Records rows as erased in the attribute's look, or as not known when an
// erase does not show as spaces in it.
void RecordErased(Frame& frame, int firstRow, int lastRow, uint8_t attribute) {
    ShownScreen& shown = frame.renderer.shown;
    bool known = frame.renderer.terminalColumns == Columns && ErasesAs(frame, LookFor(frame, attribute));
    const Cell blank{' ', attribute};
    std::array<Cell, Columns> blanks;
    blanks.fill(blank);
    const uint64_t hash = RowHash(blanks.data());
    for (int row = firstRow; row <= lastRow; ++row) {
        std::fill_n(shown.cells.begin() + row * Columns, Columns, blank);
        shown.rowHashes[row] = hash;
        shown.rowKnown[row] = known;
    }
}

// Bytes of the grid's glyphs in (row, from..to-1) when they can be sent again
// in place of a cursor move (shown already, in the current look), else -1.
int RewriteCost(Frame& frame, int row, int from, int to) {
    int cost = 0;
    for (int column = from; column < to; ++column) {
        if (!CellShown(frame, row, column) || !LookIsCurrent(frame, GridCell(frame, row, column).attribute))
            return -1;
        cost += frame.renderer.glyphs[GridCell(frame, row, column).character].size;
    }
    return cost;
}

// Offers the moves one row down or up with the step: in the same column, or
// to the row's start after a carriage return and from there to the column.
// The move along the row takes the column alone, so that the rows of a page
// indented alike reuse one expansion where a cursor address needs one a row.
template <typename Consider>
void ConsiderLineStep(Frame& frame, const char* step, int column, const Consider& consider) {
    Renderer& renderer = frame.renderer;
    const Capabilities& caps = renderer.capabilities;
    if (step == nullptr) return;
    if (column == renderer.shown.cursorColumn) consider(Expanded(renderer, step));
    if (!caps.carriageReturn) return;
    const std::string toStart = Expanded(renderer, caps.carriageReturn) + Expanded(renderer, step);
    if (column == 0) {
        consider(toStart);
    } else if (caps.columnAddress) {
        consider(toStart, Expanded(renderer, caps.columnAddress, column));
    } else if (caps.cursorRight) {
        consider(toStart, Expanded(renderer, caps.cursorRight, column));
    }
}

// Moves the cursor to (row, column) the cheapest way the terminal offers:
// the moves without parameters first, the others only where they can be
// shorter (a cursor address takes 6 bytes at least), or the cells on the way
// sent again when they show already in the current look.
void MoveTo(Frame& frame, int row, int column) {
    Renderer& renderer = frame.renderer;
    ShownScreen& shown = renderer.shown;
    const Capabilities& caps = renderer.capabilities;
    std::string& out = renderer.out;
    if (shown.cursorRow == row && shown.cursorColumn == column) return;
    std::string best;  // empty: no way found yet
    const auto consider = [&best](std::string_view first, std::string_view second = {}) {
        const size_t size = first.size() + second.size();
        if (size > 0 && (best.empty() || size < best.size())) best.assign(first).append(second);
    };
    const int from = shown.cursorColumn;
    const bool sameRow = shown.cursorRow >= 0 && shown.cursorRow == row;
    const int rewrite =
        sameRow && column > from && column - from <= 8 ? RewriteCost(frame, row, from, column) : -1;
    if (rewrite < 0 || rewrite > RewriteWins) {
        if (sameRow && column == 0 && caps.carriageReturn) consider(Expanded(renderer, caps.carriageReturn));
        if (sameRow && column == from - 1 && caps.cursorBack) consider(Expanded(renderer, caps.cursorBack));
        // Never down from the bottom of the scroll region (row + 1 is never
        // past the last row): a line feed there scrolls. Never up from its
        // top either: the cursor stops there.
        if (shown.cursorRow >= 0 && row == shown.cursorRow + 1 && shown.cursorRow != shown.regionBottom)
            ConsiderLineStep(frame, caps.cursorDown, column, consider);
        if (shown.cursorRow > 0 && row == shown.cursorRow - 1 && shown.cursorRow != shown.regionTop)
            ConsiderLineStep(frame, caps.cursorUp, column, consider);
        if (sameRow && (best.empty() || best.size() > 3)) {
            if (caps.columnAddress) consider(Expanded(renderer, caps.columnAddress, column));
            if (column > from && caps.cursorRight)
                consider(Expanded(renderer, caps.cursorRight, column - from));
            if (column < from && caps.cursorLeft)
                consider(Expanded(renderer, caps.cursorLeft, from - column));
        }
        if (best.empty() || best.size() > 6) consider(Expanded(renderer, caps.cursorAddress, row, column));
    }
    if (rewrite >= 0 && (best.empty() || static_cast<size_t>(rewrite) < best.size())) {
        for (int c = from; c < column; ++c) {
            const Glyph& glyph = frame.renderer.glyphs[GridCell(frame, row, c).character];
            out.append(glyph.bytes, glyph.size);
        }
        shown.cursorColumn = column;
        return;
    }
    out += best;
    shown.cursorRow = row;
    shown.cursorColumn = column;
}

// Appends the cell's glyph in its look where the cursor stands.
void AppendGlyph(Frame& frame, const Cell& cell) {
    SetAttributeLook(frame, cell.attribute);
    const Glyph& glyph = frame.renderer.glyphs[cell.character];
    frame.renderer.out.append(glyph.bytes, glyph.size);
}

// Sends the grid's cells (row, from..to-1), the cursor standing at from: the
// glyphs of each run of one attribute in one piece.
void SendCells(Frame& frame, int row, int from, int to) {
    Renderer& renderer = frame.renderer;
    ShownScreen& shown = renderer.shown;
    const Cell* line = frame.cells + row * Columns;
    for (int column = from; column < to;) {
        const uint8_t attribute = line[column].attribute;
        SetAttributeLook(frame, attribute);
        char bytes[Columns * sizeof(Glyph::bytes)];
        size_t size = 0;
        for (; column < to && line[column].attribute == attribute; ++column) {
            const Glyph& glyph = renderer.glyphs[line[column].character];
            std::memcpy(bytes + size, glyph.bytes, sizeof glyph.bytes);
            size += glyph.size;
        }
        renderer.out.append(bytes, size);
    }
    std::copy(line + from, line + to, &ShownCell(frame, row, from));
    // After the terminal's last column the cursor waits or wraps, terminal by
    // terminal; on a terminal wider than the grid it stands after the cell.
    shown.cursorColumn = to < renderer.terminalColumns ? to : -1;
    if (shown.cursorColumn < 0) shown.cursorRow = -1;
}

// Sends the grid's cell at (row, column), the cursor standing there.
void SendCell(Frame& frame, int row, int column) { SendCells(frame, row, column, column + 1); }

// Sends the bottom-right cell without scrolling the screen: a terminal that
// wraps at once after its last column gets it with the wrap off, or written
// one column early and pushed right by inserting its left neighbour.
void SendLastCell(Frame& frame) {
    const Capabilities& caps = frame.renderer.capabilities;
    std::string& out = frame.renderer.out;
    const int row = frame.rows - 1, last = Columns - 1;
    if (!caps.autoMargins || caps.newlineGlitch) {
        MoveTo(frame, row, last);
        SendCell(frame, row, last);
    } else if (caps.marginsOff && caps.marginsOn) {
        MoveTo(frame, row, last);
        AppendCapability(out, caps.marginsOff);
        SendCell(frame, row, last);
        AppendCapability(out, caps.marginsOn);
    } else if (caps.insertCharacter || (caps.insertModeOn && caps.insertModeOff)) {
        const Cell& left = GridCell(frame, row, last - 1);
        const Cell& right = GridCell(frame, row, last);
        MoveTo(frame, row, last - 1);
        AppendGlyph(frame, right);  // one column early, for now
        frame.renderer.shown.cursorColumn = last;
        MoveTo(frame, row, last - 1);
        AppendCapability(out, caps.insertCharacter ? caps.insertCharacter : caps.insertModeOn);
        AppendGlyph(frame, left);
        if (!caps.insertCharacter) AppendCapability(out, caps.insertModeOff);
        ShownCell(frame, row, last - 1) = left;
        ShownCell(frame, row, last) = right;
        frame.renderer.shown.cursorColumn = last;
    }
    // Otherwise the cell cannot be written without a scroll: it stays as it is.
}

// Where the row's tail of blanks like its last cell begins (80: none): four
// cells a step while they are all blanks, then one by one.
int BlankTail(const Cell* line) {
    const Cell blank{' ', line[Columns - 1].attribute};
    std::array<Cell, 4> blanks;
    blanks.fill(blank);
    int tail = Columns;
    while (tail >= 4 && std::memcmp(line + tail - 4, blanks.data(), sizeof blanks) == 0) tail -= 4;
    while (tail > 0 && SameCell(line[tail - 1], blank)) --tail;
    return tail;
}

// The first column from column on whose cell the terminal is not known to
// show (80: none): four cells a step while all four are shown.
int NextChange(const Frame& frame, int row, int column) {
    const ShownScreen& shown = frame.renderer.shown;
    if (!shown.rowKnown[row]) return column;
    const Cell* line = frame.cells + row * Columns;
    const Cell* shownLine = &shown.cells[row * Columns];
    while (column + 4 <= Columns && std::memcmp(line + column, shownLine + column, 4 * sizeof(Cell)) == 0)
        column += 4;
    while (column < Columns && SameCell(line[column], shownLine[column])) ++column;
    return column;
}

// Where the run of changed cells from column ends: at a cell shown already,
// or where the tail begins when it may be erased at once. A gap of shown
// cells that the cursor would cross by sending them again (RewriteWins bytes
// of glyphs at most, in the attribute just drawn in) does not end it: the
// words of a row brought in by a scroll go out as one piece, the same bytes
// as word by word, for a fraction of the work.
int RunEnd(Frame& frame, int row, int column, int tail, bool erasable) {
    const Cell* line = frame.cells + row * Columns;
    int end = column + 1;
    for (;;) {
        while (end < Columns && !CellShown(frame, row, end) && !(end == tail && erasable)) ++end;
        if (end == Columns || (end == tail && erasable)) return end;
        const int next = NextChange(frame, row, end);
        if (next == Columns || (next >= tail && erasable)) return end;
        const uint8_t drawnIn = line[end - 1].attribute;
        int bytes = 0;  // a cell in another attribute counts as too many
        for (int c = end; c < next && bytes <= RewriteWins; ++c)
            bytes += line[c].attribute == drawnIn ? frame.renderer.glyphs[line[c].character].size
                                                  : RewriteWins + 1;
        if (bytes > RewriteWins) return end;
        end = next + 1;
    }
}

// Brings one row up to the grid: changed cells one after another, and a tail
// of blanks erased at once when that is shorter.
void SendRowChanges(Frame& frame, int row) {
    const Capabilities& caps = frame.renderer.capabilities;
    const Cell* line = frame.cells + row * Columns;
    const int tail = BlankTail(line);
    const uint8_t tailAttribute = line[Columns - 1].attribute;
    // On a wider terminal only erasing a count of cells keeps to the grid;
    // erasing to the line's end would colour the rest too.
    const bool wider = frame.renderer.terminalColumns != Columns;
    const bool erasable = (wider ? caps.eraseCharacters : caps.clearToLineEnd) &&
                          ErasesAs(frame, LookFor(frame, tailAttribute));
    for (int column = NextChange(frame, row, 0); column < Columns; column = NextChange(frame, row, column)) {
        if (column >= tail && erasable) {
            int changed = 0;
            for (int c = column; c < Columns; ++c) changed += !CellShown(frame, row, c);
            if (changed > 5) {
                MoveTo(frame, row, column);
                SetAttributeLook(frame, tailAttribute, LookUse::Erasing);
                if (wider) {
                    AppendParameterised(frame.renderer, caps.eraseCharacters, Columns - column);
                } else {
                    AppendCapability(frame.renderer.out, caps.clearToLineEnd);
                }
                std::fill_n(frame.renderer.shown.cells.begin() + row * Columns + column, Columns - column,
                            Cell{' ', tailAttribute});
                return;
            }
        }
        const int end = RunEnd(frame, row, column, tail, erasable);
        const bool lastCell = row == frame.rows - 1 && end == Columns;
        const int sent = lastCell ? end - 1 : end;  // the bottom-right cell goes its own way
        if (sent > column) {
            MoveTo(frame, row, column);
            SendCells(frame, row, column, sent);
        }
        if (lastCell) SendLastCell(frame);
        column = end;
    }
}

// A block of rows that moved: rows first..last of the grid show what the
// terminal shows by rows higher (by > 0) or lower (by < 0).
struct Movement {
    int first = 0, last = -1, by = 0;
    int gain = 0;  // cells, about, not sent again when the rows are moved
};

// Eight cells side by side, to compare rows eight cells a step.
using Lanes = int16_t __attribute__((vector_size(16)));
static_assert(sizeof(Lanes) == 8 * sizeof(Cell) && Columns % 8 == 0);

// The eight cells from cells on.
Lanes LoadLanes(const Cell* cells) {
    Lanes lanes;
    std::memcpy(&lanes, cells, sizeof lanes);
    return lanes;
}

// The lanes added up, when the sum stays below 65,536: the halves added,
// then their four lanes gathered into the top one by a multiplication.
int LaneSum(Lanes lanes) {
    using Halves = uint64_t __attribute__((vector_size(16)));
    const Halves halves = std::bit_cast<Halves>(lanes);
    return static_cast<int>(((halves[0] + halves[1]) * 0x0001000100010001ull) >> 48);
}

// The lanes moved up by one, the last of before coming in as the first: the
// halves shifted, since a shuffle of lanes costs a dozen instructions without
// SSSE3. Within a half the lanes run with significance on a little-endian
// machine and against it on a big-endian one.
Lanes ShiftedIn(Lanes before, Lanes lanes) {
    using Halves = uint64_t __attribute__((vector_size(16)));
    const Halves halves = std::bit_cast<Halves>(lanes);
    const Halves carried = __builtin_shufflevector(std::bit_cast<Halves>(before), halves, 1, 2);
    if constexpr (std::endian::native == std::endian::little) {
        return std::bit_cast<Lanes>((halves << 16) | (carried >> 48));
    } else {
        return std::bit_cast<Lanes>((halves >> 16) | (carried << 48));
    }
}

// What sending the grid's row costs against what the terminal shows.
RowCost CostOf(Frame& frame, int row) {
    const Cell* line = frame.cells + row * Columns;
    const int tail = BlankTail(line);
    const bool erasable = ErasesAs(frame, LookFor(frame, line[Columns - 1].attribute));
    int runs = 1, changedBefore = tail, changedTail = Columns - tail;  // a row not known: every cell
    if (frame.renderer.shown.rowKnown[row]) {
        // Eight cells a step without a branch a cell: which cells changed is
        // as good as random, and mispredicted branches would cost more than
        // the counting. A lane of a comparison is -1 where it holds; the
        // changed cells before the tail are counted in the low byte of a
        // lane, those in it in the high byte.
        const Cell* shownLine = &frame.renderer.shown.cells[row * Columns];
        const Lanes tailColumn = Lanes{} + static_cast<int16_t>(tail);
        Lanes column = {0, 1, 2, 3, 4, 5, 6, 7};
        Lanes starts{}, counts{}, previous{};
        for (int at = 0; at < Columns; at += 8, column += 8) {
            const Lanes changed = LoadLanes(shownLine + at) != LoadLanes(line + at);
            starts -= changed & ~ShiftedIn(previous, changed);
            const Lanes isBefore = column < tailColumn;
            counts += changed & ((isBefore & 1) | (~isBefore & 0x100));
            previous = changed;
        }
        runs = LaneSum(starts);
        const int both = LaneSum(counts);
        changedBefore = both & 0xFF;
        changedTail = both >> 8;
    }
    // On a wider terminal the rows a scroll brings in are not known.
    const bool knownAfterScroll = erasable && frame.renderer.terminalColumns == Columns;
    return {runs * MoveCost + changedBefore + (erasable ? std::min(changedTail, 3) : changedTail),
            MoveCost + (knownAfterScroll ? tail : Columns)};
}

// The row's cost, kept by the hashes of the row and of the one it goes over.
RowCost KeptCostOf(Frame& frame, int row, uint64_t hash) {
    const ShownScreen& shown = frame.renderer.shown;
    if (!shown.rowKnown[row]) return CostOf(frame, row);
    const uint64_t over = shown.rowHashes[row];
    std::vector<KeptCost>& costs = frame.renderer.keptCosts;
    if (costs.empty()) costs.resize(KeptCosts);
    KeptCost& kept = costs[((hash + over * 0x9E3779B97F4A7C15ull) >> 32) % costs.size()];
    if (!kept.kept || kept.row != hash || kept.over != over) kept = {hash, over, CostOf(frame, row), true};
    return kept.cost;
}

// Notes which of the rows first..last the terminal shows as the grid has them.
void NoteRowsShown(Frame& frame, int first, int last) {
    for (int row = first; row <= last; ++row) frame.shownRows[row] = RowShown(frame, row);
}

// The longest block of rows that moved by the shift, if it is all that
// changed but for the rows its scroll brings in and two more (the bars), and
// its scroll pays whatever the rows cost: counted low, each changed row in it
// would cost a cursor move and a cell in place, each row brought in a whole
// row from blank.
Movement MovementBy(const Frame& frame, int by) {
    const ShownScreen& shown = frame.renderer.shown;
    Movement best;
    int first = -1, changedInBlock = 0, changedInBest = 0;
    for (int row = std::max(0, -by); row < std::min(frame.rows, frame.rows - by); ++row) {
        const Cell* from = &shown.cells[(row + by) * Columns];
        if (!shown.rowKnown[row + by] || !SameCells(from, frame.cells + row * Columns)) {
            first = -1;
            continue;
        }
        if (first < 0) {
            first = row;
            changedInBlock = 0;
        }
        changedInBlock += !frame.shownRows[row];
        const int gain = changedInBlock * (MoveCost + 1) - std::abs(by) * (MoveCost + Columns);
        if (gain > best.gain) {
            best = {first, row, by, gain};
            changedInBest = changedInBlock;
        }
    }
    const auto changed = std::count(frame.shownRows.begin(), frame.shownRows.end(), 0);
    if (best.gain <= ScrollCost || changed - changedInBest > std::abs(by) + 2) return {};
    return best;
}

// The movement of rows that saves the most, if any saves enough to pay for
// the scroll: the moved rows need not be sent again, the rows a scroll brings
// in are sent from blank. The last scroll's shift is tried first: a key held
// down moves the rows alike frame after frame, and a block of them that pays
// for its scroll in any case needs no search. Otherwise rows are sorted into
// kinds of equal cells through a table of the shown rows by hash, so that a
// row is compared cell by cell once at most; only the shifts by which some
// changed row moved are tried.
Movement FindMovement(Frame& frame) {
    const ShownScreen& shown = frame.renderer.shown;
    const int rows = frame.rows;
    NoteRowsShown(frame, 0, rows - 1);
    if (std::find(frame.shownRows.begin(), frame.shownRows.end(), 0) == frame.shownRows.end()) return {};
    if (frame.renderer.lastShift != 0) {
        const Movement repeated = MovementBy(frame, frame.renderer.lastShift);
        if (repeated.by != 0) return repeated;
    }
    const size_t mask = std::bit_ceil(static_cast<size_t>(2 * rows)) - 1;
    FrameScratch& scratch = frame.renderer.scratch;
    std::vector<int>& firstWith = scratch.firstWith;  // shown rows by hash
    std::vector<int>& nextWith = scratch.nextWith;
    std::vector<int>& shownKind = scratch.shownKind;  // a row of equal cells; -1: none
    std::vector<int>& gridKind = scratch.gridKind;
    std::vector<uint64_t>& hashes = scratch.hashes;  // of the grid's changed rows
    firstWith.assign(mask + 1, -1);
    nextWith.assign(rows, -1);
    shownKind.assign(rows, -1);
    gridKind.assign(rows, -1);
    hashes.assign(rows, 0);
    for (int row = 0; row < rows; ++row) {
        if (!shown.rowKnown[row]) continue;
        int& slot = firstWith[shown.rowHashes[row] & mask];
        shownKind[row] = row;
        for (int other = slot; other >= 0; other = nextWith[other]) {
            if (shown.rowHashes[other] == shown.rowHashes[row] &&
                SameCells(&shown.cells[other * Columns], &shown.cells[row * Columns])) {
                shownKind[row] = shownKind[other];
                break;
            }
        }
        nextWith[row] = slot;
        slot = row;
    }
    std::vector<uint8_t>& shifts = scratch.shifts;  // shifts[by + rows]: some changed row moved by
    shifts.assign(2 * rows, 0);
    bool moved = false;
    for (int row = 0; row < rows; ++row) {
        if (frame.shownRows[row]) {
            gridKind[row] = shownKind[row];
            continue;
        }
        const Cell* line = frame.cells + row * Columns;
        const uint64_t hash = hashes[row] = RowHash(line);
        const int slot = firstWith[hash & mask];
        for (int from = slot; from >= 0 && gridKind[row] < 0; from = nextWith[from])
            if (shown.rowHashes[from] == hash && SameCells(&shown.cells[from * Columns], line))
                gridKind[row] = shownKind[from];
        if (gridKind[row] < 0) continue;
        for (int from = slot; from >= 0; from = nextWith[from]) {
            if (shownKind[from] != gridKind[row]) continue;
            shifts[from - row + rows] = 1;
            moved = true;
        }
    }
    if (!moved) return {};
    std::vector<int>& inPlace = scratch.inPlace;  // sums of the rows before
    std::vector<int>& fromBlankMore = scratch.fromBlankMore;
    inPlace.assign(rows + 1, 0);
    fromBlankMore.assign(rows + 1, 0);
    for (int row = 0; row < rows; ++row) {
        // A row shown costs nothing either way.
        const RowCost cost = frame.shownRows[row] ? RowCost{} : KeptCostOf(frame, row, hashes[row]);
        inPlace[row + 1] = inPlace[row] + cost.inPlace;
        fromBlankMore[row + 1] = fromBlankMore[row] + cost.fromBlank - cost.inPlace;
    }
    Movement best;
    for (int by = 1 - rows; by < rows; ++by) {
        if (!shifts[by + rows]) continue;
        int first = -1;
        for (int row = std::max(0, -by); row < std::min(rows, rows - by); ++row) {
            if (gridKind[row] < 0 || gridKind[row] != shownKind[row + by]) {
                first = -1;
                continue;
            }
            if (first < 0) first = row;
            const int enterFirst = by > 0 ? row + 1 : first + by, enterLast = by > 0 ? row + by : first - 1;
            const int gain = inPlace[row + 1] - inPlace[first] -
                             (fromBlankMore[enterLast + 1] - fromBlankMore[enterFirst]);
            if (gain > best.gain) best = {first, row, by, gain};
        }
    }
    return best.gain > ScrollCost ? best : Movement{};
}

// Appends a capability count times, or its counted form once where it has one.
void AppendRepeated(Renderer& renderer, const char* once, const char* counted, int count) {
    if (counted && (count > 1 || !once)) {
        AppendParameterised(renderer, counted, count);
        return;
    }
    for (int n = 0; n < count; ++n) AppendCapability(renderer.out, once);
}

// Makes rows top..bottom the terminal's scroll region.
void SetRegion(Frame& frame, int top, int bottom) {
    ShownScreen& shown = frame.renderer.shown;
    if (shown.regionTop == top && shown.regionBottom == bottom) return;
    AppendParameterised(frame.renderer, frame.renderer.capabilities.scrollRegion, top, bottom);
    shown.regionTop = top;
    shown.regionBottom = bottom;
    shown.cursorRow = shown.cursorColumn = -1;  // where csr leaves it varies
}

// Moves the lines top..bottom of the terminal up (by > 0) or down by rows:
// in a scroll region with index or reverse index, or by deleting and inserting
// lines. The rows that come in are erased in the look of the grid's cell at
// their end. False when the terminal can do neither.
bool ScrollLines(Frame& frame, int top, int bottom, int by) {
    const Capabilities& caps = frame.renderer.capabilities;
    ShownScreen& shown = frame.renderer.shown;
    const int count = std::abs(by);
    const bool canIndex = caps.scrollRegion && (by > 0 ? caps.scrollForward || caps.scrollForwardBy
                                                       : caps.scrollReverse || caps.scrollReverseBy);
    const bool canDelete = (caps.insertLine || caps.insertLines) && (caps.deleteLine || caps.deleteLines);
    if (!canIndex && !canDelete) return false;
    const int firstNew = by > 0 ? bottom - count + 1 : top;
    const uint8_t fill = GridCell(frame, firstNew, Columns - 1).attribute;
    SetEraseLook(frame, fill);
    const auto remove = [&](int row) {
        MoveTo(frame, row, 0);
        AppendRepeated(frame.renderer, caps.deleteLine, caps.deleteLines, count);
    };
    const auto insert = [&](int row) {
        MoveTo(frame, row, 0);
        AppendRepeated(frame.renderer, caps.insertLine, caps.insertLines, count);
    };
    if (canIndex) {
        SetRegion(frame, top, bottom);
        if (by > 0) {
            MoveTo(frame, bottom, 0);
            AppendRepeated(frame.renderer, caps.scrollForward, caps.scrollForwardBy, count);
        } else {
            MoveTo(frame, top, 0);
            AppendRepeated(frame.renderer, caps.scrollReverse, caps.scrollReverseBy, count);
        }
        // The region stays for the next scroll, unless writing the last column
        // of its bottom row would scroll it.
        if (caps.autoMargins && !caps.newlineGlitch) SetRegion(frame, 0, frame.rows - 1);
    } else if (by > 0) {
        remove(top);
        if (bottom < frame.rows - 1) insert(firstNew);
    } else {
        if (bottom < frame.rows - 1) remove(bottom - count + 1);
        insert(top);
    }
    // What the terminal shows moves with its lines.
    const auto move = [&](int to, int from) {
        std::copy_n(shown.cells.begin() + from * Columns, Columns, shown.cells.begin() + to * Columns);
        shown.rowHashes[to] = shown.rowHashes[from];
        shown.rowKnown[to] = shown.rowKnown[from];
    };
    if (by > 0) {
        for (int row = top; row <= bottom - count; ++row) move(row, row + count);
    } else {
        for (int row = bottom; row >= top + count; --row) move(row, row - count);
    }
    RecordErased(frame, firstNew, firstNew + count - 1, fill);
    return true;
}

// Clears the whole terminal in the look most of the grid's blanks have, and
// starts what is known of it afresh.
void ClearScreen(Frame& frame) {
    ShownScreen& shown = frame.renderer.shown;
    std::array<int, 256> blanks{};
    for (int i = 0; i < frame.rows * Columns; ++i)
        if (frame.cells[i].character == ' ') ++blanks[frame.cells[i].attribute];
    const uint8_t fill =
        static_cast<uint8_t>(std::max_element(blanks.begin(), blanks.end()) - blanks.begin());
    shown.rows = frame.rows;
    shown.cells.assign(static_cast<size_t>(frame.rows) * Columns, Cell{});
    shown.rowHashes.assign(frame.rows, 0);
    shown.rowKnown.assign(frame.rows, 0);
    frame.renderer.keptCosts.clear();
    if (frame.renderer.capabilities.scrollRegion) SetRegion(frame, 0, frame.rows - 1);
    if (!frame.renderer.capabilities.clearScreen) return;  // every cell is sent instead
    SetEraseLook(frame, fill);
    AppendCapability(frame.renderer.out, frame.renderer.capabilities.clearScreen);
    shown.cursorRow = shown.cursorColumn = 0;
    RecordErased(frame, 0, frame.rows - 1, fill);
}

}  // namespace

// Appends a terminfo string, leaving out its padding ($<5>, $<2*/>).
void AppendCapability(std::string& out, const char* capability) {
    if (capability == nullptr) return;
    for (const char* p = capability; *p != '\0'; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char* end = std::strchr(p, '>');
            if (end != nullptr) {
                p = end;
                continue;
            }
        }
        out += *p;
    }
}

// csr over all the terminal's rows unless that region is known to be set.
std::string RegionReset(const Renderer& renderer, int terminalRows) {
    const ShownScreen& shown = renderer.shown;
    std::string bytes;
    if (renderer.capabilities.scrollRegion &&
        (shown.regionTop != 0 || shown.regionBottom != terminalRows - 1))
        AppendCapability(bytes, tiparm(renderer.capabilities.scrollRegion, 0, terminalRows - 1));
    return bytes;
}

// Reads the capabilities a frame uses from the loaded description, by their
// variables: tigetstr would look each name up, and its first look-up builds
// the library's table of names.
Capabilities ReadCapabilities(bool colourWanted) {
    Capabilities caps;
    caps.cursorAddress = NumericCapability(cursor_address);
    caps.carriageReturn = StringCapability(carriage_return);
    caps.cursorDown = StringCapability(cursor_down);
    caps.cursorUp = StringCapability(cursor_up);
    caps.cursorBack = StringCapability(cursor_left);
    caps.columnAddress = NumericCapability(column_address);
    caps.cursorRight = NumericCapability(parm_right_cursor);
    caps.cursorLeft = NumericCapability(parm_left_cursor);
    caps.scrollRegion = NumericCapability(change_scroll_region);
    caps.scrollForward = StringCapability(scroll_forward);
    caps.scrollForwardBy = NumericCapability(parm_index);
    caps.scrollReverse = StringCapability(scroll_reverse);
    caps.scrollReverseBy = NumericCapability(parm_rindex);
    caps.insertLine = StringCapability(insert_line);
    caps.insertLines = NumericCapability(parm_insert_line);
    caps.deleteLine = StringCapability(delete_line);
    caps.deleteLines = NumericCapability(parm_delete_line);
    caps.clearToLineEnd = StringCapability(clr_eol);
    caps.eraseCharacters = NumericCapability(erase_chars);
    caps.clearScreen = StringCapability(clear_screen);
    caps.attributesOff = StringCapability(exit_attribute_mode);
    caps.foreground = NumericCapability(set_a_foreground);
    caps.background = NumericCapability(set_a_background);
    caps.bold = StringCapability(enter_bold_mode);
    caps.underline = StringCapability(enter_underline_mode);
    caps.reverse = StringCapability(enter_reverse_mode);
    caps.cursorInvisible = StringCapability(cursor_invisible);
    caps.cursorNormal = StringCapability(cursor_normal);
    caps.marginsOff = StringCapability(exit_am_mode);
    caps.marginsOn = StringCapability(enter_am_mode);
    caps.insertCharacter = StringCapability(insert_character);
    caps.insertModeOn = StringCapability(enter_insert_mode);
    caps.insertModeOff = StringCapability(exit_insert_mode);
    caps.autoMargins = auto_right_margin > 0;
    caps.newlineGlitch = eat_newline_glitch > 0;
    caps.backColourErase = back_color_erase > 0;
    const int colours = max_colors, pairs = max_pairs;  // -1 or less when lacking
    if (colourWanted && colours >= 8 && pairs >= 2 && caps.foreground && caps.background)
        caps.colours = colours >= 16 ? 16 : 8;
    return caps;
}

// Video attributes and colours that show a PC attribute byte. Blinking is
// never shown: bit 7 is the bright half of the background.
Look LookOf(uint8_t attribute, int colours) {
    int fore = attribute & 0x0F;
    int back = attribute >> 4;
    Look look;
    if (colours == 0) {  // as a monochrome adapter shows it
        look.reverse = back != 0;
        look.bold = (fore & 8) != 0;
        look.underline = back == 0 && (fore & 7) == 1;
        return look;
    }
    if (colours == 8) {
        look.bold = fore >= 8;
        // A bright background loses its brightness here; where that leaves it
        // the foreground's colour (black on dark grey, the bars of schemes 3
        // and 6) the text would vanish, so it shows on light grey instead, or
        // on black behind light grey.
        if (back >= 8 && (back & 7) == (fore & 7) && back != fore) back = (fore & 7) == 7 ? 0 : 7;
        fore &= 7;
        back &= 7;
    }
    look.fore = AnsiColour(fore);
    look.back = AnsiColour(back);
    return look;
}

// Each byte's glyph in UTF-8, or its stand-in.
GlyphTable MakeGlyphTable(bool utf8) {
    GlyphTable table;
    for (int byte = 0; byte < 256; ++byte) {
        std::string bytes;
        if (utf8) {
            platform::AppendUtf8(bytes, platform::Cp437Glyphs[byte]);
        } else {
            bytes = PlainStandIn(static_cast<uint8_t>(byte));
        }
        Glyph& glyph = table[byte];
        glyph.size = static_cast<uint8_t>(bytes.size());
        std::memcpy(glyph.bytes, bytes.data(), bytes.size());
    }
    return table;
}

// The glyph of a byte in Unicode, or its plain stand-in without a UTF-8 locale.
wchar_t ShownGlyph(uint8_t byte, bool utf8) {
    return utf8 ? static_cast<wchar_t>(platform::Cp437Glyphs[byte]) : PlainStandIn(byte);
}

namespace {

// Brings the row up to the grid and records it as shown.
void SendRow(Frame& frame, int row) {
    ShownScreen& shown = frame.renderer.shown;
    SendRowChanges(frame, row);
    shown.rowKnown[row] = 1;
    shown.rowHashes[row] = RowHash(&shown.cells[row * Columns]);
}

// Sends, before rows top..bottom move, the changed rows outside them whose
// first change is in the look the terminal draws in now: after the scroll,
// which takes its own erase look, they would cost a look change more.
void SendRowsInCurrentLook(Frame& frame, int top, int bottom) {
    const ShownScreen& shown = frame.renderer.shown;
    if (!shown.lookKnown) return;
    for (int row = 0; row < frame.rows; ++row) {
        if ((row >= top && row <= bottom) || frame.shownRows[row]) continue;
        const int column = NextChange(frame, row, 0);
        if (column < Columns && LookIsCurrent(frame, GridCell(frame, row, column).attribute)) {
            SendRow(frame, row);
            frame.shownRows[row] = 1;
        }
    }
}

}  // namespace

// Clears first when nothing is known, moves rows that moved, sends the cells
// that differ, then places and shows or hides the cursor.
void AppendFrame(Renderer& renderer, const Cell* cells, int rows, int cursorColumn, int cursorRow,
                 bool cursorVisible) {
    renderer.scratch.shownRows.assign(rows, 0);
    Frame frame{renderer, cells, rows, renderer.scratch.shownRows};
    ShownScreen& shown = renderer.shown;
    const Capabilities& caps = renderer.capabilities;
    if (shown.rows != rows) {
        ClearScreen(frame);
        NoteRowsShown(frame, 0, rows - 1);
    } else {
        Movement movement = FindMovement(frame);
        if (movement.by != 0) {
            int top = std::min(movement.first, movement.first + movement.by);
            int bottom = std::max(movement.last, movement.last + movement.by);
            SendRowsInCurrentLook(frame, top, bottom);
            if (ScrollLines(frame, top, bottom, movement.by)) {
                renderer.lastShift = movement.by;
                // The moved rows show the grid now; those brought in may, blank.
                std::fill(frame.shownRows.begin() + movement.first,
                          frame.shownRows.begin() + movement.last + 1, 1);
                NoteRowsShown(frame, top, movement.first - 1);
                NoteRowsShown(frame, movement.last + 1, bottom);
            }
        }
    }
    for (int row = 0; row < rows; ++row)
        if (!frame.shownRows[row]) SendRow(frame, row);
    // A cursor that cannot be hidden waits where the grid has it, not
    // wherever the last cell sent left it.
    if (cursorVisible || !caps.cursorInvisible) MoveTo(frame, cursorRow, cursorColumn);
    if (shown.cursorVisible != static_cast<int>(cursorVisible)) {
        AppendCapability(renderer.out, cursorVisible ? caps.cursorNormal : caps.cursorInvisible);
        shown.cursorVisible = cursorVisible;
    }
}

}  // namespace quire::terminal
