// PlainLine and ReadRun: a line's plain text, the runs of a screen-image line,
// and the screen-image test on a line's first byte that both decoders share.
// Nothing here touches the screen, so the binder can link it alone.
#include "manuscript/decode.h"

#include <algorithm>
#include <cstring>

#include "manuscript/areas.h"
#include "manuscript/phrases.h"

namespace quire {

DecoderState Decoder;

namespace {

// Reads one item at p: a byte, or the escape 00h 00h d for a value no line may hold.
uint8_t ReadItem(size_t& p) {
    if (ChunkByte(p) != 0 || ChunkByte(p + 1) != 0) return ChunkByte(p++);
    p += 3;
    return EscapedValue(ChunkByte(p - 1));
}

// Appends count copies of a character, dropping what passes 255 characters.
void AppendCopies(PlainText& text, char character, size_t count) {
    const size_t n = std::min<size_t>(count, sizeof text.chars - text.length);
    std::memset(text.chars + text.length, character, n);
    text.length = static_cast<uint8_t>(text.length + n);
}

// Appends a string, dropping what passes 255 characters.
void AppendText(PlainText& text, std::string_view piece) {
    const size_t n = std::min<size_t>(piece.size(), sizeof text.chars - text.length);
    std::memcpy(text.chars + text.length, piece.data(), n);
    text.length = static_cast<uint8_t>(text.length + n);
}

}  // namespace

// Value of the escape 00h 00h digit.
uint8_t EscapedValue(uint8_t digit) {
    switch (digit) {
        case '1': return 0x09;
        case '2': return 0x0A;
        case '3': return 0x0D;
        case '4': return 0x1A;
        case '5': return 0x1B;
        default: return 0x00;
    }
}

// The screen-image test on the byte at p: 1Bh Esc form, 00h NUL form.
ScreenImageForm ScreenImageTest(size_t p) {
    const uint8_t first = ChunkByte(p);
    Decoder.form = first == code::EscForm   ? ScreenImageForm::Esc
                   : first == code::NulForm ? ScreenImageForm::Nul
                                            : ScreenImageForm::None;
    Decoder.ScreenImageFlag = Decoder.form;
    return Decoder.form;
}

// Reads the run at p into the run values; returns the position after it. In the
// NUL form the attribute is left as DrawLine set it at its start, NormalColour.
size_t ReadRun(size_t p) {
    if (ChunkByte(p) == CarriageReturn) return p;
    if (Decoder.form == ScreenImageForm::Esc) Decoder.runAttribute = ReadItem(p);
    Decoder.runCharacter = ReadItem(p);
    Decoder.runCount = ReadItem(p);
    return p;
}

// The line's plain text, at most 255 characters, with or without its colour
// codes. Reading ends once the text is full: the rest would be dropped.
PlainText PlainLine(uint16_t line, bool keepColourCodes) {
    PlainText text;
    if (line > LineCount()) return text;
    SelectChunk(line);
    size_t p = LineStart(line);
    if (ScreenImageTest(p) != ScreenImageForm::None) {
        ++p;
        while (ChunkByte(p) != CarriageReturn && text.length < sizeof text.chars) {
            p = ReadRun(p);
            const uint8_t character = Decoder.runCharacter < 0x20 ? ' ' : Decoder.runCharacter;
            AppendCopies(text, static_cast<char>(character), Decoder.runCount);
        }
        return text;
    }
    Decoder.literalLine = PhraseCompression() && ChunkByte(p) == code::LiteralLine;
    if (Decoder.literalLine) ++p;
    const bool phrases = PhraseCompression() && !Decoder.literalLine;
    for (uint8_t c; (c = ChunkByte(p)) != CarriageReturn && text.length < sizeof text.chars; ++p) {
        if (c == code::Tab) {
            AppendCopies(text, ' ', 8);
        } else if (phrases && IsPhraseCode(c)) {
            AppendText(text, Phrase(c));
        } else if (!IsColourCode(c) || keepColourCodes) {
            AppendCopies(text, static_cast<char>(c), 1);
        }
    }
    return text;
}

}  // namespace quire
