// The readers of the manuscript's encoded lines: PlainLine gives a line's plain
// text, ReadRun reads one run of a screen-image line; DrawLine (viewer/window.h)
// builds on them to put a line onto a row of the text window.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quire {

// Bytes of a text line with a meaning of their own.
namespace code {
inline constexpr uint8_t LiteralLine = 0x01, Highlight3On = 0x03, Highlight3Off = 0x04;
inline constexpr uint8_t Highlight1Off = 0x05, Highlight1On = 0x06, Tab = 0x09;
inline constexpr uint8_t FormFeed = 0x0C, Highlight2On = 0x10, Highlight2Off = 0x11;
inline constexpr uint8_t EscForm = 0x1B, NulForm = 0x00, PageMark = 0x7E;
}  // namespace code

// True for the six ColourCodes, the bytes that switch a highlight on or off.
inline bool IsColourCode(uint8_t c) {
    return c == code::Highlight3On || c == code::Highlight3Off || c == code::Highlight1Off ||
           c == code::Highlight1On || c == code::Highlight2On || c == code::Highlight2Off;
}

enum class ScreenImageForm : uint8_t { None, Esc, Nul };

struct DecoderState {
    ScreenImageForm ScreenImageFlag = ScreenImageForm::None;
    bool literalLine = false;
    ScreenImageForm form = ScreenImageForm::None;  // form of the line being read
    uint8_t runAttribute = 0x07;
    uint8_t runCharacter = ' ';
    uint8_t runCount = 0;
};
extern DecoderState Decoder;

// A decoded line: at most 255 code page 437 characters, no heap.
struct PlainText {
    uint8_t length = 0;
    char chars[255];
    // The characters as one string, for searching and comparing.
    std::string_view view() const { return {chars, length}; }
};

PlainText PlainLine(uint16_t line, bool keepColourCodes);
// Reads the run at position p of the current chunk; returns the position after it.
size_t ReadRun(size_t p);
// Value of the screen-image escape 00h 00h digit: "1" to "5" give 09h, 0Ah, 0Dh,
// 1Ah and 1Bh, any other digit 00h.
uint8_t EscapedValue(uint8_t digit);
// The screen-image test on the byte at position p of the current chunk: sets
// ScreenImageFlag (and the form ReadRun reads in) and returns it.
ScreenImageForm ScreenImageTest(size_t p);

}  // namespace quire
