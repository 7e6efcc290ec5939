// The terminal backend's key decoder: byte strings in, PC key codes out, under
// the key sequences of real terminal descriptions, checked as tables without
// a terminal.
#include <curses.h>
#include <gtest/gtest.h>
#include <term.h>
#undef lines
#undef columns

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/terminal/key_decode.h"

namespace quire {
namespace {

using Key = std::pair<int, bool>;  // code, extended

Key P(int code) { return {code, false}; }
Key X(int scan) { return {scan, true}; }

// The key sequences of a terminal description, loaded once per type.
const terminal::KeySequences& SequencesOf(const std::string& term) {
    static std::map<std::string, terminal::KeySequences> loaded;
    auto found = loaded.find(term);
    if (found != loaded.end()) return found->second;
    int error = 0;
    EXPECT_EQ(setupterm(term.c_str(), -1, &error), OK) << term;
    terminal::KeySequences sequences = terminal::TerminalKeySequences();
    del_curterm(cur_term);
    return loaded.emplace(term, std::move(sequences)).first->second;
}

// The keys of the events, as the tables write them.
std::vector<Key> KeysOf(const std::deque<platform::KeyEvent>& events) {
    std::vector<Key> decoded;
    for (const platform::KeyEvent& key : events) decoded.push_back({key.code, key.extended});
    return decoded;
}

// Decodes the bytes in pieces of the given size (0: all at once), then lets
// the Esc delay pass when endDelay is set.
std::vector<Key> Decode(const std::string& term, const std::string& bytes, size_t piece = 0,
                        bool endDelay = true) {
    terminal::KeyDecoder decoder;
    std::deque<platform::KeyEvent> events;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const size_t step = piece == 0 ? bytes.size() : piece;
    for (size_t at = 0; at < bytes.size(); at += step)
        terminal::DecodeBytes(decoder, SequencesOf(term), {data + at, std::min(step, bytes.size() - at)},
                              events);
    if (endDelay) terminal::EndHeldBytes(decoder, events);
    EXPECT_LE(decoder.heldLength, terminal::HeldCapacity);
    return KeysOf(events);
}

// The bytes as C escapes, for failure messages.
std::string Shown(const std::string& bytes) {
    std::string shown;
    for (unsigned char byte : bytes) {
        if (byte >= 0x20 && byte < 0x7F) {
            shown += static_cast<char>(byte);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            shown += escape;
        }
    }
    return shown;
}

struct DecodeCase {
    const char* term;
    std::string bytes;
    std::vector<Key> keys;
};

const DecodeCase Cases[] = {
    // plain keys
    {"xterm-256color", "aQ ~", {P('a'), P('Q'), P(' '), P('~')}},
    {"xterm-256color",
     "\r\t\x08\x7f",
     {P(keys::Enter), P(keys::Tab), P(keys::Backspace), P(keys::Backspace)}},
    {"xterm-256color",
     std::string("\x01\x03\x1a\x00", 4),
     {P(1), P(3), P(26)}},  // NUL (Ctrl-Space) is no key
    {"xterm-256color", "\x1b", {P(keys::Esc)}},
    // the description's cursor and function keys, keypad mode on and off
    {"xterm-256color",
     "\x1bOA\x1b[A\x1bOB\x1b[D\x1b[C",
     {X(keys::Up), X(keys::Up), X(keys::Down), X(keys::Left), X(keys::Right)}},
    {"xterm-256color",
     "\x1bOH\x1b[H\x1bOF\x1b[5~\x1b[6~",
     {X(keys::Home), X(keys::Home), X(keys::End), X(keys::PgUp), X(keys::PgDn)}},
    {"xterm-256color",
     "\x1b[2~\x1b[3~\x1b[Z\x1bOM",
     {X(keys::Ins), X(keys::Del), X(keys::ShiftTab), P(keys::Enter)}},
    {"xterm-256color", "\x1bOP\x1b[21~\x1b[23~\x1b[24~", {X(keys::F1), X(keys::F10), X(0x85), X(0x86)}},
    {"xterm-256color",
     "\x1b[1;2P\x1b[21;2~\x1b[1;5P\x1b[15;5~\x1b[1;3P\x1b[21;3~",
     {X(0x54), X(0x5D), X(0x5E), X(0x62), X(0x68), X(0x71)}},
    {"xterm-256color",
     "\x1b[1;5D\x1b[1;5C\x1b[1;5F\x1b[6;5~\x1b[1;5H\x1b[5;5~",
     {X(keys::CtrlLeft), X(keys::CtrlRight), X(keys::CtrlEnd), X(keys::CtrlPgDn), X(keys::CtrlHome),
      X(keys::CtrlPgUp)}},
    {"xterm-256color", "\x1b[1;2A\x1b[1;2D", {X(keys::Up), X(keys::Left)}},  // shifted: the plain key's code
    // other descriptions, and the common sequences they lack
    {"screen",
     "\x1b[1~\x1b[4~\x1bOP\x1b[1;5D",
     {X(keys::Home), X(keys::End), X(keys::F1), X(keys::CtrlLeft)}},
    {"xterm-256color",
     "\x1bOk\x1bOm\x1bOp\x1bOx\x1bOn\x1bOj\x1bOo",
     {P('+'), P('-'), P('0'), P('8'), P('.'), P('*'), P('/')}},  // the keypad in application mode
    {"linux", "\x1b[[A\x1b[[E\x1b[1~\x1b[A", {X(keys::F1), X(keys::F1 + 4), X(keys::Home), X(keys::Up)}},
    // Esc then a letter is Alt; Esc then anything else is two keys
    {"xterm-256color",
     "\x1b"
     "c\x1b"
     "C\x1bq\x1bm\x1bl",
     {X(keys::AltC), X(keys::AltC), X(0x10), X(0x32), X(0x26)}},
    {"xterm-256color",
     "\x1b"
     "1\x1b\r",
     {P(keys::Esc), P('1'), P(keys::Esc), P(keys::Enter)}},
    {"xterm-256color", "\x1b\x1b", {P(keys::Esc), P(keys::Esc)}},
    {"xterm-256color", "\x1b\x1b[A", {P(keys::Esc), X(keys::Up)}},
    {"xterm-256color", "\x1bO", {X(0x18)}},               // Alt-O, once the delay has passed
    {"xterm-256color", "\x1b[", {P(keys::Esc), P('[')}},  // no Alt-[ on the PC
    // sequences no key has are passed over whole, up to their final byte
    {"screen", "\x1b[1;2Qx", {P('x')}},
    {"xterm-256color", "\x1b[200~ab\x1b[201~", {P('a'), P('b')}},
    {"xterm-256color", "\x1b[?1;2c\x1b[M", {}},
    {"xterm-256color", "\x1bO2Pz\x1bOzz", {P('z'), P('z')}},
    {"xterm-256color", "\x1b[" + std::string(10000, '1') + "~z", {P('z')}},
    {"xterm-256color", "\x1b[1;5", {}},  // cut off: dropped after the delay
    {"xterm-256color",
     "\x1b[1;\x1b"
     "c",
     {X(keys::AltC)}},                                           // an Esc breaks a sequence off
    {"xterm-256color", "\x1b[1;\ra", {P(keys::Enter), P('a')}},  // so does a control character
    // the terminal's strings (OSC, DCS, APC, PM, SOS) are passed over up to BEL or ST
    {"xterm-256color", "\x1b]0;q\x07x", {P('x')}},
    {"xterm-256color", "\x1b]11;rgb:0000/0000/0000\x1b\\x", {P('x')}},
    {"xterm-256color", "\x1bP1$r2 q\x1b\\\x1bP>|xterm(390)\x1b\\", {}},  // cursor style, version
    {"xterm-256color", "\x1b_Gq\x1b\\\x1b^q\x07\x1bXq\x1b\\\x1bOA", {X(keys::Up)}},
    {"xterm-256color", "\x1b]0;q\x07\x1b", {P(keys::Esc)}},  // a lone Esc after one
    {"xterm-256color",
     "\x1b]0;q\x1b"
     "c",
     {X(keys::AltC)}},  // an Esc that begins no ST breaks a string off
    {"xterm-256color", "\x1b]0;q\x1b\x1b[A", {P(keys::Esc), X(keys::Up)}},
    {"xterm-256color", "\x1b]" + std::string(terminal::StringCapacity - 1, 'q') + "q\x07", {}},
    {"xterm-256color", "\x1b]" + std::string(terminal::StringCapacity, 'q') + "x", {P('x')}},  // cut
    {"xterm-256color", "\x1b]0;q", {}},  // cut off by the delay
    // an introducer alone, once the delay has passed, is Esc and its byte, or Alt
    {"xterm-256color", "\x1b]", {P(keys::Esc), P(']')}},
    {"xterm-256color", "\x1bP", {X(0x19)}},
    {"xterm-256color", "\x1bX", {X(0x2D)}},
    // UTF-8 characters as their code page 437 bytes in 80h..FEh, the rest dropped
    {"xterm-256color", "\xc3\xa9\xe2\x96\x91\xc3\x87", {P(0x82), P(0xB0), P(0x80)}},    // é ░ Ç
    {"xterm-256color", "\xc2\xa0\xe4\xb8\xad\xe2\x98\xba\xf0\x9f\x98\x80x", {P('x')}},  // nbsp 中 ☺ 😀
    // bytes that are not UTF-8 are dropped, and what follows them still counts
    {"xterm-256color", "\xe9\x1bOP", {X(keys::F1)}},  // a Latin-1 "é", then F1
    {"xterm-256color", "\xe9", {}},
    {"xterm-256color",
     "\x80\xbf\xff\xfe\xc0\xaf"
     "a",
     {P('a')}},
    {"xterm-256color",
     "\xe0\x80\x80\xed\xa0\x80\xf4\x90\x80\x80\xc3"
     "b",
     {P('b')}},  // overlong, surrogate, too high, cut
};

TEST(TerminalKeys, BytesBecomeTheirPcKeys) {
    for (const DecodeCase& c : Cases)
        EXPECT_EQ(Decode(c.term, c.bytes), c.keys) << c.term << " \"" << Shown(c.bytes) << "\"";
}

TEST(TerminalKeys, HowTheBytesArriveChangesNothing) {
    // A read can end anywhere in a sequence: byte by byte and in threes the
    // keys are the same as all at once, as long as the Esc delay has not passed.
    for (const DecodeCase& c : Cases)
        for (size_t piece : {1, 3})
            EXPECT_EQ(Decode(c.term, c.bytes, piece), c.keys)
                << c.term << " \"" << Shown(c.bytes) << "\" in pieces of " << piece;
}

TEST(TerminalKeys, HeldBytesWaitForTheEscDelay) {
    // Until the delay passes, an Esc or the start of a sequence or character gives no key.
    for (const char* bytes :
         {"\x1b", "\x1bO", "\x1b[1;", "\xc3", "\xe2\x96", "\x1b]", "\x1b]0;q", "\x1bPq\x1b"})
        EXPECT_EQ(Decode("xterm-256color", bytes, 0, false), std::vector<Key>{}) << Shown(bytes);
    EXPECT_EQ(Decode("xterm-256color", "a\x1b", 0, false), std::vector<Key>{P('a')});
}

TEST(TerminalKeys, AStringCutOffByTheEscDelayLeavesTheKeysAfterIt) {
    // A string whose end never comes stops being passed over once the delay
    // has passed: the keys typed next count, and a lone Esc among them too.
    terminal::KeyDecoder decoder;
    std::deque<platform::KeyEvent> events;
    for (const std::string bytes : {"\x1b]0;title", "q\x1b"}) {
        terminal::DecodeBytes(decoder, SequencesOf("xterm-256color"),
                              {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, events);
        EXPECT_TRUE(terminal::HoldsBytes(decoder)) << Shown(bytes);
        terminal::EndHeldBytes(decoder, events);
    }
    EXPECT_EQ(KeysOf(events), (std::vector<Key>{P('q'), P(keys::Esc)}));
}

TEST(TerminalKeys, AFloodOfEscIsAFloodOfEscKeys) {
    // Each Esc once took a level of the stack and 70,000 of them crashed the viewer.
    const std::vector<Key> decoded = Decode("xterm-256color", std::string(70000, '\x1b'));
    ASSERT_EQ(decoded.size(), 70000u);
    EXPECT_EQ(decoded.front(), P(keys::Esc));
    EXPECT_EQ(decoded.back(), P(keys::Esc));
}

TEST(TerminalKeys, ADroppedTypedCharacterIsNotedForTheBell) {
    struct Case {
        std::string bytes;
        bool dropped;
    };
    const Case cases[] = {
        {"\xe2\x82\xac", true},  // the euro sign: no code page 437 form
        {"\xe9", true},          // no UTF-8
        {"\xe2\x82"
         "a",
         true},                        // broken off
        {"\xe2\x82", true},            // cut off by the delay
        {"\xc3\xa9\x1b[1;5Q", false},  // é, and a sequence no key has: passed over quietly
    };
    for (const Case& c : cases) {
        terminal::KeyDecoder decoder;
        std::deque<platform::KeyEvent> events;
        terminal::DecodeBytes(decoder, SequencesOf("xterm-256color"),
                              {reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()}, events);
        terminal::EndHeldBytes(decoder, events);
        EXPECT_EQ(decoder.droppedCharacter, c.dropped) << Shown(c.bytes);
    }
}

TEST(TerminalKeys, ASequenceTooLongOrNotEscapedIsNotAdded) {
    terminal::KeySequences sequences;
    terminal::AddKeySequence(sequences, "\x1b[A", {keys::Up, true});
    terminal::AddKeySequence(sequences, "\x1b[A", {keys::Down, true});  // the first one stays
    terminal::AddKeySequence(sequences, "\x7f", {keys::Del, true});
    terminal::AddKeySequence(sequences, "\x1b", {keys::Del, true});
    terminal::AddKeySequence(sequences, "\x1b[" + std::string(terminal::HeldCapacity, '1') + "~",
                             {keys::Del, true});
    ASSERT_EQ(sequences.entries.size(), 1u);
    EXPECT_EQ(sequences.entries[0].key.code, keys::Up);
}

}  // namespace
}  // namespace quire
