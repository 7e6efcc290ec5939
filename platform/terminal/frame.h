// One frame for the terminal: the bytes that bring what it shows up to the
// grid, built from the terminal description's own capabilities (the cheapest
// cursor moves, rows moved by scrolling, colours set only where they change).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/display.h"

namespace quire::terminal {

// The terminfo strings (nullptr where the terminal lacks one) and flags a
// frame is built from.
struct Capabilities {
    const char* cursorAddress = nullptr;  // cup
    const char* carriageReturn = nullptr;
    const char* cursorDown = nullptr;     // cud1
    const char* cursorUp = nullptr;       // cuu1
    const char* cursorBack = nullptr;     // cub1
    const char* columnAddress = nullptr;  // hpa
    const char* cursorRight = nullptr;    // cuf
    const char* cursorLeft = nullptr;     // cub
    const char* scrollRegion = nullptr;   // csr
    const char* scrollForward = nullptr;  // ind
    const char* scrollForwardBy = nullptr;
    const char* scrollReverse = nullptr;  // ri
    const char* scrollReverseBy = nullptr;
    const char* insertLine = nullptr;
    const char* insertLines = nullptr;
    const char* deleteLine = nullptr;
    const char* deleteLines = nullptr;
    const char* clearToLineEnd = nullptr;   // el
    const char* eraseCharacters = nullptr;  // ech
    const char* clearScreen = nullptr;
    const char* attributesOff = nullptr;  // sgr0
    const char* foreground = nullptr;     // setaf
    const char* background = nullptr;     // setab
    const char* bold = nullptr;
    const char* underline = nullptr;
    const char* reverse = nullptr;
    const char* cursorInvisible = nullptr;
    const char* cursorNormal = nullptr;
    const char* marginsOff = nullptr;  // rmam
    const char* marginsOn = nullptr;
    const char* insertCharacter = nullptr;  // ich1
    const char* insertModeOn = nullptr;
    const char* insertModeOff = nullptr;
    bool autoMargins = false;
    bool newlineGlitch = false;    // xenl: the cursor waits after the last column
    bool backColourErase = false;  // bce: erased cells take the background colour
    // Colours shown: 16, or 8 (bright foregrounds as bold, no bright
    // backgrounds), or 0 for a monochrome display.
    int colours = 0;
};

// The capabilities of the terminal description setupterm loaded; colours 0
// when colour is not wanted (NO_COLOR) or the terminal has too few.
Capabilities ReadCapabilities(bool colourWanted);

// The appearance of an attribute on the terminal: colours (-1: the terminal's
// own) and video attributes.
struct Look {
    int fore = -1, back = -1;
    bool bold = false, underline = false, reverse = false;
    bool operator==(const Look&) const = default;
};

// The look of a PC attribute byte with so many colours (see Capabilities).
Look LookOf(uint8_t attribute, int colours);

// The bytes that show one character code: its glyph in UTF-8, or its plain
// stand-in.
struct Glyph {
    char bytes[3] = {' ', 0, 0};
    uint8_t size = 1;
};
using GlyphTable = std::array<Glyph, 256>;

// The glyph table: code page 437 in UTF-8, or ASCII stand-ins without UTF-8.
GlyphTable MakeGlyphTable(bool utf8);

// What the terminal shows as far as the frames sent tell, and how it draws.
struct ShownScreen {
    int rows = 0;  // 0: nothing known; the next frame clears the screen first
    std::vector<platform::Cell> cells;
    std::vector<uint64_t> rowHashes;
    std::vector<uint8_t> rowKnown;          // 0: the row's cells are not known
    int cursorRow = -1, cursorColumn = -1;  // 0-based; -1: not known
    bool lookKnown = false;
    Look look;
    int lookAttribute = -1;                 // the attribute byte look is the look of; -1: none known
    int cursorVisible = -1;                 // -1: not known
    int regionTop = -1, regionBottom = -1;  // the scroll region; -1: not known
};

// A capability with its parameters as sent, kept to be sent and compared
// again without expanding it anew: frames ask for the same moves over and over.
struct Expansion {
    const char* capability = nullptr;
    int first = 0, second = 0;
    std::string bytes;
};

// What sending a row costs over the row the terminal shows, in cells, about:
// as it stands, and after a scroll erased it.
struct RowCost {
    int inPlace = 0, fromBlank = 0;
};

// A row's cost kept by the hashes of the row and of the row it goes over.
struct KeptCost {
    uint64_t row = 0, over = 0;
    RowCost cost;
    bool kept = false;
};

// The working rows of a frame, kept so that a frame allocates nothing.
struct FrameScratch {
    std::vector<uint8_t> shownRows, shifts;
    std::vector<int> firstWith, nextWith, shownKind, gridKind, inPlace, fromBlankMore;
    std::vector<uint64_t> hashes;
};

// Everything a frame is built from and into.
struct Renderer {
    Capabilities capabilities;
    GlyphTable glyphs;
    ShownScreen shown;
    std::string out;              // the frame's bytes
    std::string lookScratch;      // a look change weighed against another
    int terminalColumns = 80;     // erasing to the line's end reaches this far
    int lastShift = 0;            // by how many rows the last scroll moved them; 0: none
    int looksColours = -1;        // -1: the table is not made yet
    std::array<Look, 256> looks;  // of each attribute byte with looksColours colours
    FrameScratch scratch;
    std::array<std::string, 16> foregrounds, backgrounds;  // setaf and setab of each colour, once made
    std::array<Expansion, 128> expansions;                 // by a hash of capability and parameters
    // Costs of rows kept from frame to frame: a scroll brings the same pairs
    // of rows again, one row on. By a hash of the pair, KeptCosts of them,
    // made when a scroll is first weighed and emptied with the screen: the
    // first frame, which weighs none, leaves their pages untouched.
    std::vector<KeptCost> keptCosts;
};

// How many row costs the renderer keeps.
inline constexpr size_t KeptCosts = 512;

// Appends to out the bytes that make the terminal show the grid (rows x 80
// cells) and the cursor (0-based), and records them as shown.
void AppendFrame(Renderer& renderer, const platform::Cell* cells, int rows, int cursorColumn, int cursorRow,
                 bool cursorVisible);

// The bytes that make all the terminal's rows its scroll region, unless the
// frames sent have left exactly that region set: after a resize the region
// the frames set is not known, and may reach past the screen.
std::string RegionReset(const Renderer& renderer, int terminalRows);

// A terminfo string that takes numbers as its parameters, as the description
// has it (its term.h variable, or what tigetstr gives for its name), or
// nullptr when the description lacks it or its parameters are of another kind
// (which counts as lacking it: expanding it would take a number for a string).
const char* NumericCapability(const char* value);

// Appends a terminfo string without its padding: modern terminals need none.
void AppendCapability(std::string& out, const char* capability);

}  // namespace quire::terminal
