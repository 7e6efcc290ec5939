// How the bytes a terminal sends become PC key codes: a pure decoder over the
// byte sequences of the terminal's keys, with no terminal behind it, so that a
// table of byte strings can check it. The reading itself lives in keyboard.cpp.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keyboard.h"

namespace quire::terminal {

// The most bytes the decoder holds at a time: longer than any key's sequence.
inline constexpr size_t HeldCapacity = 32;

// One key's byte sequence (it begins with Esc) and the PC key it stands for,
// held in place: the table is built at every start, and entries that are
// plain bytes move as one copy while it is kept in order.
struct KeySequence {
    std::array<char, HeldCapacity> held{};
    uint8_t length = 0;
    platform::KeyEvent key;
};

// The bytes of the sequence.
inline std::string_view BytesOf(const KeySequence& sequence) {
    return {sequence.held.data(), sequence.length};
}

// The sequences the decoder knows, in byte order so that a look-up halves its
// way to them; of two alike, the first added wins.
struct KeySequences {
    std::vector<KeySequence> entries;
};

// The most bytes of a terminal's string (OSC, DCS, APC, PM, SOS) passed over:
// far more than the reports a terminal sends. What comes after them counts as
// keys again: an Esc ] that is no string (Alt-]) followed at once by typing
// loses no more than these.
inline constexpr size_t StringCapacity = 1024;

// What is being passed over: nothing, an unknown control sequence up to its
// final byte, a terminal's string up to BEL or ST (Esc \), or the Esc in a
// string that may begin its ST.
enum class Passing : uint8_t { None, Sequence, String, StringEsc };

// What the decoder holds between two reads: the start of an escape sequence or
// of a UTF-8 character, or the place inside a sequence or string whose bytes
// are passed over.
struct KeyDecoder {
    std::array<uint8_t, HeldCapacity> held{};
    size_t heldLength = 0;
    size_t continuationsNeeded = 0;  // UTF-8 bytes still to come for the held character
    Passing passing = Passing::None;
    size_t stringLength = 0;        // the bytes of the string passed over so far
    bool droppedCharacter = false;  // a typed character was dropped: set here, cleared by the reader
};

// Adds the sequence of a key, unless it is empty, does not begin with Esc, is
// too long to hold, or is known already.
void AddKeySequence(KeySequences& sequences, std::string_view bytes, platform::KeyEvent key);

// The keys of the terminal description in use (terminfo, set up beforehand),
// then the sequences common terminals send for the same keys when the
// description names other ones or lacks them.
KeySequences TerminalKeySequences();

// Decodes bytes, appending the keys they complete. Bytes that a later byte may
// complete stay held; memory and stack stay bounded for any input.
void DecodeBytes(KeyDecoder& decoder, const KeySequences& sequences, std::span<const uint8_t> bytes,
                 std::deque<platform::KeyEvent>& keys);

// True when bytes are held: the reader waits the Esc delay for more.
bool HoldsBytes(const KeyDecoder& decoder);

// Nothing more came within the Esc delay: a held Esc is the Esc key, Esc and
// one byte the Alt form of that byte (or Esc and the byte), and the held start
// of a longer sequence or of a character is dropped.
void EndHeldBytes(KeyDecoder& decoder, std::deque<platform::KeyEvent>& keys);

}  // namespace quire::terminal
