// DrawLine: one manuscript line decoded straight onto a row of the text window,
// in the colour roles, with its phrases, Tabs, left margin, the window's
// sideways shift and continuation marks. It lives with the window it draws for,
// above the manuscript readers it uses.
#include <algorithm>
#include <array>

#include "manuscript/areas.h"
#include "manuscript/decode.h"
#include "manuscript/phrases.h"
#include "screen/video.h"
#include "viewer/display.h"
#include "viewer/window.h"

namespace quire {

namespace {

constexpr int LastColumn = 80;
constexpr char LeftMark = '\xAE';   // «: part of the line is hidden at the left
constexpr char RightMark = '\xAF';  // »: the line goes on past column 80

// The line being drawn: where its bytes are read, the column reached, the
// colour, and its row's cells, made here and stored in the grid in one piece
// (a line is many short pieces: words, phrases, spaces).
struct LineDraw {
    size_t p = 0;
    int col = 1;
    uint8_t colour;
    bool image = false;
    bool phrases = false;
    std::array<platform::Cell, LastColumn> cells{};
};

// Writes a piece from the column on, cut at column 80.
void WriteCut(LineDraw& d, int column, uint8_t attribute, std::string_view piece) {
    const int room = LastColumn + 1 - column;
    if (column < 1 || room <= 0) return;
    const size_t n = std::min(piece.size(), static_cast<size_t>(room));
    for (size_t i = 0; i < n; ++i) d.cells[column - 1 + i] = {static_cast<uint8_t>(piece[i]), attribute};
}

// Writes count copies of a character from the column on, cut at column 80.
void WriteCopies(LineDraw& d, int column, uint8_t attribute, uint8_t character, int count) {
    const int room = LastColumn + 1 - column;
    if (column < 1 || room <= 0) return;
    std::fill_n(d.cells.begin() + (column - 1), std::clamp(count, 0, room), platform::Cell{character, attribute});
}

// The colour a ColourCode switches to.
uint8_t ColourOf(uint8_t c) {
    switch (c) {
        case code::Highlight1On: return Colours.Highlight1Colour;
        case code::Highlight2On: return Colours.Highlight2Colour;
        case code::Highlight3On: return Colours.Highlight3Colour;
        default: return Colours.NormalColour;
    }
}

// True for a text-line byte that shows as its own glyph in one column.
bool DrawsAsItself(uint8_t c, bool phrases) {
    if (c >= 0x20) return c != code::PageMark && !(phrases && IsPhraseCode(c));
    return c != CarriageReturn && c != code::Tab && c != code::FormFeed && !IsColourCode(c);
}

// Columns a text-line byte takes on the screen.
int ItemWidth(uint8_t c, bool phrases) {
    if (c == code::Tab) return 8;
    if (phrases && IsPhraseCode(c)) return static_cast<int>(Phrase(c).size());
    if (IsColourCode(c) || c == code::PageMark) return 0;
    return 1;
}

// Position after the hidden prefix of a text line: "-C-", or "[X" up to and
// including the first "]" (the whole line when it holds no "]").
size_t SkipPrefix(size_t p) {
    if (ChunkByte(p) == '-' && ChunkByte(p + 1) == 'C' && ChunkByte(p + 2) == '-') return p + 3;
    if (ChunkByte(p) != '[' || ChunkByte(p + 1) != 'X') return p;
    size_t q = p + 2;
    while (ChunkByte(q) != ']' && ChunkByte(q) != CarriageReturn) ++q;
    return ChunkByte(q) == ']' ? q + 1 : q;
}

// Skips the columns hidden by ColumnOffset; w is the width already in front of
// the line's bytes. Colour codes met on the way are applied, so the visible part
// shows the colours it has unshifted. Returns false when nothing is visible.
bool SkipHidden(LineDraw& d, int w) {
    const int shift = Window.ColumnOffset;
    size_t q = d.p;
    while (ChunkByte(q) != CarriageReturn && w <= shift) {
        if (d.image) {
            q = ReadRun(q);
            w += Decoder.runCount;
        } else {
            const uint8_t c = ChunkByte(q++);
            if (IsColourCode(c)) d.colour = ColourOf(c);
            w += ItemWidth(c, d.phrases);
        }
    }
    if (ChunkByte(q) == CarriageReturn && w <= shift) return false;
    d.p = q;
    d.col = w - shift + 1;
    // The part of the last skipped item (or of the margin) that reaches into view.
    const uint8_t attribute = d.image ? Decoder.runAttribute : d.colour;
    WriteCopies(d, 1, attribute, Decoder.runCharacter, d.col - 1);
    return true;
}

// Draws the runs of a screen-image line up to column 80; the runs past it would
// only be read and dropped, so reading stops there.
void DrawRuns(LineDraw& d) {
    while (d.col <= LastColumn && ChunkByte(d.p) != CarriageReturn) {
        d.p = ReadRun(d.p);
        WriteCopies(d, d.col, Decoder.runAttribute, Decoder.runCharacter, Decoder.runCount);
        d.col = std::min(d.col + Decoder.runCount, LastColumn + 1);
    }
}

// Draws a stretch of bytes that show as themselves, starting with the one at p;
// the stretch is written in one piece straight from the chunk.
void DrawCharacters(LineDraw& d) {
    const size_t limit = std::min<size_t>(static_cast<size_t>(LastColumn + 1 - d.col), ChunkSize - d.p);
    size_t n = 1;
    while (n < limit && DrawsAsItself(ChunkByte(d.p + n), d.phrases)) ++n;
    WriteCut(d, d.col, d.colour, {reinterpret_cast<const char*>(Manuscript.chunk + d.p), n});
    d.p += n;
    d.col += static_cast<int>(n);
}

// Reads on past column 80, where nothing more is drawn: colour codes still set
// the colour of the marks, Tabs and phrases go by, and the first other byte
// stops the line. Returns true when the line is cut at the right edge: it
// stopped at such a byte, unless that byte was a lone closing "~".
bool FinishPastTheEdge(LineDraw& d) {
    for (uint8_t c; (c = ChunkByte(d.p)) != CarriageReturn; ++d.p) {
        if (IsColourCode(c)) {
            d.colour = ColourOf(c);
        } else if (c != code::Tab && !(d.phrases && IsPhraseCode(c))) {
            ++d.p;
            return c != code::PageMark || ChunkByte(d.p) != CarriageReturn;
        }
    }
    return false;
}

// Draws a text line's bytes up to its carriage return, or up to column 80 and
// then on as FinishPastTheEdge says. Returns true when the line is cut there.
bool DrawText(LineDraw& d) {
    for (uint8_t c; d.col <= LastColumn && (c = ChunkByte(d.p)) != CarriageReturn;) {
        if (c == code::Tab) {
            WriteCopies(d, d.col, d.colour, ' ', 8);
            d.col += 8;
        } else if (d.phrases && IsPhraseCode(c)) {
            WriteCut(d, d.col, d.colour, Phrase(c));
            d.col += static_cast<int>(Phrase(c).size());
        } else if (IsColourCode(c)) {
            d.colour = ColourOf(c);
        } else if (c == code::FormFeed) {
            WriteCut(d, d.col, d.colour, " ");
            ++d.col;
        } else if (c != code::PageMark) {
            DrawCharacters(d);
            continue;
        }
        ++d.p;
    }
    return d.col > LastColumn && FinishPastTheEdge(d);
}

}  // namespace

// Draws the line over columns 1 to 80 of the row.
void DrawLine(uint16_t line, int row) {
    const uint8_t normal = Colours.NormalColour;
    Decoder.runAttribute = normal;
    Decoder.runCharacter = ' ';
    LineDraw d{.colour = normal};
    if (line > LineCount()) {
        WriteCopies(d, 1, normal, ' ', LastColumn);
        WriteCellsAt(1, row, d.cells);
        return;
    }
    SelectChunk(line);
    d.p = LineStart(line);
    Decoder.literalLine = PhraseCompression() && ChunkByte(d.p) == code::LiteralLine;
    if (Decoder.literalLine) ++d.p;
    d.image = ScreenImageTest(d.p) != ScreenImageForm::None;
    d.phrases = PhraseCompression() && !Decoder.literalLine;
    const int margin = d.image ? 0 : LeftMargin();
    d.p = d.image ? d.p + 1 : SkipPrefix(d.p);

    bool visible = true;
    if (Window.ColumnOffset > 0) {
        visible = SkipHidden(d, margin);
    } else {
        d.col = margin + 1;
        WriteCopies(d, 1, normal, ' ', margin);
    }
    bool cut = false;
    if (visible && d.image) DrawRuns(d);
    if (visible && !d.image) cut = DrawText(d);
    if (cut) WriteCut(d, LastColumn, d.colour, {&RightMark, 1});
    d.col = std::min(d.col, LastColumn + 1);
    WriteCopies(d, d.col, d.colour, ' ', LastColumn + 1 - d.col);
    if (Window.ColumnOffset > 0) WriteCut(d, 1, d.colour, {&LeftMark, 1});
    WriteCellsAt(1, row, d.cells);
}

}  // namespace quire
