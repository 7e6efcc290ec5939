// Fuzzing the terminal key decoder: any bytes, cut into reads where a small
// generator seeded by the input says, with the Esc delay passing between some
// of them. The decoder must keep within its held bytes, give no more keys
// than bytes (a piece at most two more, for held bytes before it), give the
// same keys however the bytes are cut when no delay passes, and give none for
// the bytes as a terminal's string, however they are cut.
#include <curses.h>
#include <term.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/terminal/key_decode.h"

namespace {

quire::terminal::KeySequences Sequences;

// The next value of a small linear congruential generator.
uint32_t Next(uint32_t& state) { return state = state * 1664525u + 1013904223u; }

// The keys of the bytes read in pieces the generator chooses; delays says
// whether the Esc delay may pass between two pieces. Traps on a broken bound.
std::deque<quire::platform::KeyEvent> DecodeInPieces(const uint8_t* data, size_t size, uint32_t seed,
                                                     bool delays) {
    quire::terminal::KeyDecoder decoder;
    std::deque<quire::platform::KeyEvent> keys;
    for (size_t at = 0; at < size;) {
        const size_t piece = std::min<size_t>(size - at, 1 + Next(seed) % 64);
        const size_t before = keys.size();
        quire::terminal::DecodeBytes(decoder, Sequences, {data + at, piece}, keys);
        at += piece;
        if (delays && Next(seed) % 4 == 0) quire::terminal::EndHeldBytes(decoder, keys);
        if (decoder.heldLength > quire::terminal::HeldCapacity || keys.size() - before > piece + 2)
            __builtin_trap();
    }
    quire::terminal::EndHeldBytes(decoder, keys);
    if (quire::terminal::HoldsBytes(decoder) || keys.size() > size) __builtin_trap();
    for (const quire::platform::KeyEvent& key : keys)
        if (key.code == 0 || (key.extended && key.code == quire::keys::Resize)) __builtin_trap();
    return keys;
}

// True when both hold the same keys in the same order.
bool Same(const std::deque<quire::platform::KeyEvent>& a, const std::deque<quire::platform::KeyEvent>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].code != b[i].code || a[i].extended != b[i].extended) return false;
    return true;
}

}  // namespace

// The key sequences of xterm-256color, the terminal most readers have.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    int error = 0;
    if (setupterm("xterm-256color", -1, &error) != OK) __builtin_trap();
    Sequences = quire::terminal::TerminalKeySequences();
    return 0;
}

// The bytes as the text of an OSC string ended by ST: without its BEL and
// Esc, which would end it, and no longer than the decoder passes over.
std::vector<uint8_t> AsString(const uint8_t* data, size_t size) {
    std::vector<uint8_t> string{0x1B, ']'};
    for (size_t at = 0; at < size && string.size() < 2 + quire::terminal::StringCapacity; ++at)
        if (data[at] != 0x07 && data[at] != 0x1B) string.push_back(data[at]);
    string.push_back(0x1B);
    string.push_back('\\');
    return string;
}

// One input: decoded whole, in pieces, and in pieces with delays between
// them; then as a string, which must give no key.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint32_t seed = size > 0 ? data[0] : 0;
    const std::deque<quire::platform::KeyEvent> whole = DecodeInPieces(data, size, seed, false);
    if (!Same(whole, DecodeInPieces(data, size, seed + 1, false))) __builtin_trap();
    DecodeInPieces(data, size, seed + 2, true);
    const std::vector<uint8_t> string = AsString(data, size);
    if (!DecodeInPieces(string.data(), string.size(), seed + 3, false).empty()) __builtin_trap();
    return 0;
}
