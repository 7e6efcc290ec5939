// The decoder from terminal bytes to PC key codes: escape sequences matched
// against the terminal's keys, unknown control sequences and the terminal's
// strings passed over, Esc then a letter as Alt, UTF-8 characters as their
// code page 437 bytes.
#include "platform/terminal/key_decode.h"

#include <curses.h>

#include <algorithm>
#include <optional>

#include "platform/cp437.h"

namespace quire::terminal {

namespace {

using platform::KeyEvent;

constexpr uint8_t Bell = 0x07;  // ends a terminal's string, as ST does

// The event of a function or cursor key, by its scan code.
constexpr KeyEvent Extended(uint8_t scan) { return {scan, true}; }

// The event of a plain key, by its character code.
constexpr KeyEvent Plain(uint8_t code) { return {code, false}; }

// A terminfo key capability and the PC key it stands for. A shifted cursor key
// gives the scan code of the plain one, as on the PC.
struct CapabilityKey {
    const char* name;
    KeyEvent key;
};
constexpr CapabilityKey CapabilityKeys[] = {
    {"kcuu1", Extended(keys::Up)},
    {"kcud1", Extended(keys::Down)},
    {"kcub1", Extended(keys::Left)},
    {"kcuf1", Extended(keys::Right)},
    {"khome", Extended(keys::Home)},
    {"kend", Extended(keys::End)},
    {"kpp", Extended(keys::PgUp)},
    {"knp", Extended(keys::PgDn)},
    {"kich1", Extended(keys::Ins)},
    {"kdch1", Extended(keys::Del)},
    {"kcbt", Extended(keys::ShiftTab)},
    {"ka1", Extended(keys::Home)},
    {"ka3", Extended(keys::PgUp)},
    {"kc1", Extended(keys::End)},
    {"kc3", Extended(keys::PgDn)},
    {"kent", Plain(keys::Enter)},
    {"kHOM", Extended(keys::Home)},
    {"kri", Extended(keys::Up)},
    {"kPRV", Extended(keys::PgUp)},
    {"kLFT", Extended(keys::Left)},
    {"kRIT", Extended(keys::Right)},
    {"kEND", Extended(keys::End)},
    {"kind", Extended(keys::Down)},
    {"kNXT", Extended(keys::PgDn)},
    {"kIC", Extended(keys::Ins)},
    {"kDC", Extended(keys::Del)},
    {"kLFT5", Extended(keys::CtrlLeft)},
    {"kRIT5", Extended(keys::CtrlRight)},
    {"kEND5", Extended(keys::CtrlEnd)},
    {"kNXT5", Extended(keys::CtrlPgDn)},
    {"kHOM5", Extended(keys::CtrlHome)},
    {"kPRV5", Extended(keys::CtrlPgUp)},
    {"kf11", Extended(0x85)},
    {"kf12", Extended(0x86)},
};

// The ten function keys alone and with a modifier: the terminfo number of the
// group's F1 (xterm's numbering) and its PC scan code.
struct FunctionGroup {
    int firstNumber;
    uint8_t firstScan;
};
constexpr FunctionGroup FunctionGroups[] = {
    {1, keys::F1},  // F1..F10
    {13, 0x54},     // Shift-F1..F10
    {25, 0x5E},     // Ctrl-F1..F10
    {49, 0x68},     // Alt-F1..F10
};

// What terminals send for these keys under a TERM that names other sequences
// or none (xterm inside tmux, keypad mode on or off).
struct CommonSequence {
    const char* bytes;
    KeyEvent key;
};
constexpr CommonSequence CommonSequences[] = {
    {"\033[A", Extended(keys::Up)},        {"\033OA", Extended(keys::Up)},
    {"\033[B", Extended(keys::Down)},      {"\033OB", Extended(keys::Down)},
    {"\033[C", Extended(keys::Right)},     {"\033OC", Extended(keys::Right)},
    {"\033[D", Extended(keys::Left)},      {"\033OD", Extended(keys::Left)},
    {"\033[1~", Extended(keys::Home)},     {"\033[7~", Extended(keys::Home)},
    {"\033[H", Extended(keys::Home)},      {"\033OH", Extended(keys::Home)},
    {"\033[4~", Extended(keys::End)},      {"\033[8~", Extended(keys::End)},
    {"\033[F", Extended(keys::End)},       {"\033OF", Extended(keys::End)},
    {"\033[2~", Extended(keys::Ins)},      {"\033[3~", Extended(keys::Del)},
    {"\033[5~", Extended(keys::PgUp)},     {"\033[6~", Extended(keys::PgDn)},
    {"\033[Z", Extended(keys::ShiftTab)},  {"\033OP", Extended(keys::F1)},
    {"\033OQ", Extended(keys::F1 + 1)},    {"\033OR", Extended(keys::F1 + 2)},
    {"\033OS", Extended(keys::F1 + 3)},    {"\033[11~", Extended(keys::F1)},
    {"\033[12~", Extended(keys::F1 + 1)},  {"\033[13~", Extended(keys::F1 + 2)},
    {"\033[14~", Extended(keys::F1 + 3)},  {"\033[15~", Extended(keys::F1 + 4)},
    {"\033[17~", Extended(keys::F1 + 5)},  {"\033[18~", Extended(keys::F1 + 6)},
    {"\033[19~", Extended(keys::F1 + 7)},  {"\033[20~", Extended(keys::F1 + 8)},
    {"\033[21~", Extended(keys::F10)},     {"\033[23~", Extended(0x85)},
    {"\033[24~", Extended(0x86)},          {"\033[1;5D", Extended(keys::CtrlLeft)},
    {"\033Od", Extended(keys::CtrlLeft)},  {"\033[1;5C", Extended(keys::CtrlRight)},
    {"\033Oc", Extended(keys::CtrlRight)}, {"\033[1;5F", Extended(keys::CtrlEnd)},
    {"\033[8^", Extended(keys::CtrlEnd)},  {"\033[6;5~", Extended(keys::CtrlPgDn)},
    {"\033[6^", Extended(keys::CtrlPgDn)}, {"\033[1;5H", Extended(keys::CtrlHome)},
    {"\033[7^", Extended(keys::CtrlHome)}, {"\033[5;5~", Extended(keys::CtrlPgUp)},
    {"\033[5^", Extended(keys::CtrlPgUp)},
    // the numeric keypad in application mode (which keypad transmit turns on
    // under xterm): its grey + and - are the section keys, as on a PC; where
    // the description names a keypad key (ka1 for 7, say), that one wins
    {"\033Ok", Plain('+')},               {"\033Om", Plain('-')},
    {"\033Oj", Plain('*')},               {"\033Oo", Plain('/')},
    {"\033On", Plain('.')},               {"\033Op", Plain('0')},
    {"\033Oq", Plain('1')},               {"\033Or", Plain('2')},
    {"\033Os", Plain('3')},               {"\033Ot", Plain('4')},
    {"\033Ou", Plain('5')},               {"\033Ov", Plain('6')},
    {"\033Ow", Plain('7')},               {"\033Ox", Plain('8')},
    {"\033Oy", Plain('9')},
};

// The letters in the order of their PC scan codes, by keyboard row.
struct LetterRow {
    std::string_view letters;
    uint8_t firstScan;
};
constexpr LetterRow LetterRows[] = {{"QWERTYUIOP", 0x10}, {"ASDFGHJKL", 0x1E}, {"ZXCVBNM", 0x2C}};

enum class Match { None, Start, Whole };

// True when the sequence comes before the bytes in byte order.
bool Precedes(const KeySequence& sequence, std::string_view bytes) { return BytesOf(sequence) < bytes; }

// Adds the key of a terminfo capability the description has.
void AddCapability(KeySequences& sequences, const char* name, KeyEvent key) {
    const char* value = tigetstr(name);
    if (value != nullptr && value != reinterpret_cast<char*>(-1)) AddKeySequence(sequences, value, key);
}

// How the held bytes stand to the known sequences: one of them whole (its key
// in key), the start of one or more, or neither.
Match MatchHeld(const KeyDecoder& decoder, const KeySequences& sequences, KeyEvent& key) {
    std::string_view held(reinterpret_cast<const char*>(decoder.held.data()), decoder.heldLength);
    // The sequences are in byte order: the first not below the held bytes is
    // either they themselves or, when any is, one they begin.
    const auto found = std::lower_bound(sequences.entries.begin(), sequences.entries.end(), held, Precedes);
    if (found == sequences.entries.end() || !BytesOf(*found).starts_with(held)) return Match::None;
    if (found->length != held.size()) return Match::Start;
    key = found->key;
    return Match::Whole;
}

// Holds this one byte as the start of something longer.
void Hold(KeyDecoder& decoder, uint8_t byte, size_t continuations) {
    decoder.held[0] = byte;
    decoder.heldLength = 1;
    decoder.continuationsNeeded = continuations;
}

// Lets go of whatever is held.
void Release(KeyDecoder& decoder) {
    decoder.heldLength = 0;
    decoder.continuationsNeeded = 0;
}

// A parameter (30h-3Fh) or intermediate (20h-2Fh) byte of a control sequence.
bool InsideSequence(uint8_t byte) { return byte >= 0x20 && byte <= 0x3F; }

// A final byte of a control sequence.
bool EndsSequence(uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }

// The byte after Esc that opens a string: OSC, DCS, APC, PM or SOS.
bool OpensString(uint8_t byte) {
    return std::string_view("]P_^X").find(static_cast<char>(byte)) != std::string_view::npos;
}

// How many continuation bytes follow a UTF-8 lead byte; 0 for a byte that
// begins no character of more than one byte.
size_t ContinuationsAfter(uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 1;
    if (lead >= 0xE0 && lead <= 0xEF) return 2;
    if (lead >= 0xF0 && lead <= 0xF4) return 3;
    return 0;
}

// True when the byte may follow the held ones in a UTF-8 character: overlong
// forms, surrogates and points above 10FFFFh are ruled out at their second byte.
bool Continues(const KeyDecoder& decoder, uint8_t byte) {
    if ((byte & 0xC0) != 0x80) return false;
    if (decoder.heldLength > 1) return true;
    switch (decoder.held[0]) {
        case 0xE0: return byte >= 0xA0;
        case 0xED: return byte < 0xA0;
        case 0xF0: return byte >= 0x90;
        case 0xF4: return byte < 0x90;
        default: return true;
    }
}

// The code point of the held, complete UTF-8 character.
char32_t HeldCodePoint(const KeyDecoder& decoder) {
    char32_t point = decoder.held[0] & (0x7F >> decoder.heldLength);
    for (size_t i = 1; i < decoder.heldLength; ++i) point = point << 6 | (decoder.held[i] & 0x3F);
    return point;
}

// A letter, either case, to its Alt scan code by its place on the keyboard.
std::optional<KeyEvent> AltKey(uint8_t byte) {
    uint8_t letter = UpperCaseKey(byte);
    for (const LetterRow& row : LetterRows) {
        size_t at = row.letters.find(static_cast<char>(letter));
        if (at != std::string_view::npos) return Extended(static_cast<uint8_t>(row.firstScan + at));
    }
    return std::nullopt;
}

// A byte with nothing held: an ASCII key as itself (DEL as Backspace, NUL as
// none), Esc or a UTF-8 lead byte held for what follows. Any other byte above
// 7Fh is no character (a Latin-1 terminal's "é", a stray continuation) and is
// dropped: read as code page 437 it would be another letter.
void DecodeFresh(KeyDecoder& decoder, uint8_t byte, std::deque<KeyEvent>& keys) {
    if (byte == keys::Esc) {
        Hold(decoder, byte, 0);
    } else if (byte == 0x7F) {
        keys.push_back(Plain(keys::Backspace));
    } else if (byte < 0x80) {
        if (byte != 0) keys.push_back(Plain(byte));
    } else if (size_t continuations = ContinuationsAfter(byte); continuations > 0) {
        Hold(decoder, byte, continuations);
    } else {
        decoder.droppedCharacter = true;
    }
}

// A byte inside a held UTF-8 character. The character ends as its code page
// 437 byte when it has one in 80h..FEh (ASCII comes as single bytes, and the
// pictures of 01h-1Fh would be control keys); a broken one is dropped and the
// byte that broke it read afresh. What is dropped is noted, for the bell.
void DecodeContinuation(KeyDecoder& decoder, uint8_t byte, std::deque<KeyEvent>& keys) {
    if (!Continues(decoder, byte)) {
        Release(decoder);
        decoder.droppedCharacter = true;
        DecodeFresh(decoder, byte, keys);
        return;
    }
    decoder.held[decoder.heldLength++] = byte;
    if (--decoder.continuationsNeeded > 0) return;
    int code = platform::Cp437FromUnicode(HeldCodePoint(decoder));
    if (code >= 0x80 && code <= 0xFE) {
        keys.push_back(Plain(static_cast<uint8_t>(code)));
    } else {
        decoder.droppedCharacter = true;
    }
    Release(decoder);
}

// Esc and one byte that no key continues: the byte's Alt key, or else Esc
// followed by the byte read afresh.
void EscThen(KeyDecoder& decoder, uint8_t byte, std::deque<KeyEvent>& keys) {
    Release(decoder);
    if (std::optional<KeyEvent> alt = AltKey(byte)) {
        keys.push_back(*alt);
        return;
    }
    keys.push_back(Plain(keys::Esc));
    DecodeFresh(decoder, byte, keys);
}

// A byte inside a terminal's string: BEL ends it, an Esc is held for the ST
// it may begin, and a string longer than StringCapacity is cut there, the
// byte read afresh.
void DecodeString(KeyDecoder& decoder, uint8_t byte, std::deque<KeyEvent>& keys) {
    if (byte == keys::Esc) {
        Hold(decoder, byte, 0);
        decoder.passing = Passing::StringEsc;
    } else if (byte == Bell) {
        decoder.passing = Passing::None;
    } else if (++decoder.stringLength > StringCapacity) {
        decoder.passing = Passing::None;
        DecodeFresh(decoder, byte, keys);
    }
}

// A byte after a held Esc and what followed it. A sequence that no key has is
// passed over whole, up to its final byte, and a string up to its end, so that
// their bytes never act as Esc and letters; a byte that cannot stand in a
// sequence ends it and is read afresh. A string's introducer stays held until
// the next byte: alone it is Esc and that byte, or Alt. The Esc held in a
// string ends it with a backslash, and otherwise breaks it off and begins
// what follows.
void DecodeEscaped(KeyDecoder& decoder, const KeySequences& sequences, uint8_t byte,
                   std::deque<KeyEvent>& keys) {
    const bool stringEnd = decoder.passing == Passing::StringEsc;
    decoder.passing = Passing::None;
    if (stringEnd && byte == '\\') {
        Release(decoder);
        return;
    }
    decoder.held[decoder.heldLength++] = byte;
    KeyEvent key;
    Match match = MatchHeld(decoder, sequences, key);
    if (match == Match::Whole) {
        keys.push_back(key);
        Release(decoder);
        return;
    }
    if (match == Match::Start && decoder.heldLength < HeldCapacity) return;
    const bool introducerOnly = decoder.heldLength == 2;  // Esc and this byte
    if (introducerOnly && OpensString(byte)) return;
    const bool inString = OpensString(decoder.held[1]);
    Release(decoder);
    if (inString) {
        decoder.passing = Passing::String;
        decoder.stringLength = 0;
        DecodeString(decoder, byte, keys);
    } else if (introducerOnly) {
        if (byte == '[' || byte == 'O') {
            // a control sequence or single shift that no key begins with
            decoder.passing = Passing::Sequence;
        } else {
            EscThen(decoder, byte, keys);
        }
    } else if (InsideSequence(byte)) {
        decoder.passing = Passing::Sequence;
    } else if (!EndsSequence(byte)) {
        DecodeFresh(decoder, byte, keys);
    }
}

// A byte inside an unknown control sequence.
void DecodeSkipped(KeyDecoder& decoder, uint8_t byte, std::deque<KeyEvent>& keys) {
    if (InsideSequence(byte)) return;
    decoder.passing = Passing::None;
    if (!EndsSequence(byte)) DecodeFresh(decoder, byte, keys);
}

}  // namespace

// The first sequence of a key stays: a later one alike would never be reached.
void AddKeySequence(KeySequences& sequences, std::string_view bytes, KeyEvent key) {
    if (bytes.size() < 2 || bytes[0] != '\033' || bytes.size() >= HeldCapacity) return;
    const auto place = std::lower_bound(sequences.entries.begin(), sequences.entries.end(), bytes, Precedes);
    if (place != sequences.entries.end() && BytesOf(*place) == bytes) return;
    KeySequence sequence;
    bytes.copy(sequence.held.data(), bytes.size());
    sequence.length = static_cast<uint8_t>(bytes.size());
    sequence.key = key;
    sequences.entries.insert(place, sequence);
}

// The description's own keys first, so that they win over the common ones.
KeySequences TerminalKeySequences() {
    KeySequences sequences;
    sequences.entries.reserve(std::size(CapabilityKeys) + 10 * std::size(FunctionGroups) +
                              std::size(CommonSequences));
    for (const CapabilityKey& capability : CapabilityKeys)
        AddCapability(sequences, capability.name, capability.key);
    for (const FunctionGroup& group : FunctionGroups)
        for (int n = 0; n < 10; ++n)
            AddCapability(sequences, ("kf" + std::to_string(group.firstNumber + n)).c_str(),
                          Extended(static_cast<uint8_t>(group.firstScan + n)));
    for (const CommonSequence& common : CommonSequences) AddKeySequence(sequences, common.bytes, common.key);
    return sequences;
}

// One byte at a time, by what is held: no recursion, nothing kept beyond the held bytes.
void DecodeBytes(KeyDecoder& decoder, const KeySequences& sequences, std::span<const uint8_t> bytes,
                 std::deque<KeyEvent>& keys) {
    for (uint8_t byte : bytes) {
        if (decoder.passing == Passing::Sequence) {
            DecodeSkipped(decoder, byte, keys);
        } else if (decoder.passing == Passing::String) {
            DecodeString(decoder, byte, keys);
        } else if (decoder.continuationsNeeded > 0) {
            DecodeContinuation(decoder, byte, keys);
        } else if (decoder.heldLength > 0) {
            DecodeEscaped(decoder, sequences, byte, keys);
        } else {
            DecodeFresh(decoder, byte, keys);
        }
    }
}

// Held bytes, or the place inside a sequence or string being passed over.
bool HoldsBytes(const KeyDecoder& decoder) {
    return decoder.heldLength > 0 || decoder.passing != Passing::None;
}

// The Esc delay passed: what is held means what it can on its own, and a
// sequence or string cut off there is over.
void EndHeldBytes(KeyDecoder& decoder, std::deque<KeyEvent>& keys) {
    const bool escaped = decoder.passing == Passing::None && decoder.continuationsNeeded == 0;
    const size_t length = decoder.heldLength;
    if (decoder.continuationsNeeded > 0) decoder.droppedCharacter = true;
    decoder.passing = Passing::None;
    Release(decoder);
    if (escaped && length == 1) {
        keys.push_back(Plain(keys::Esc));
    } else if (escaped && length == 2) {
        EscThen(decoder, decoder.held[1], keys);
    }
}

}  // namespace quire::terminal
