// The terminal backend's key decoding: curses events in, PC key codes out,
// checked as tables without a terminal.
#include <gtest/gtest.h>

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <optional>

#include "platform/terminal/key_decode.h"
#include "screen/keyboard.h"

namespace quire {
namespace {

using terminal::AltKey;
using terminal::CursesKey;
using terminal::KeyFromCurses;

// Codes such as a terminal description might hand out at run time.
constexpr terminal::RuntimeKeyCodes Runtime{.ctrlLeft = 0x220,
                                            .ctrlRight = 0x221,
                                            .ctrlEnd = 0x222,
                                            .ctrlPgDn = 0x223,
                                            .ctrlHome = 0x224,
                                            .ctrlPgUp = 0x225};

struct KeyCase {
    CursesKey event;
    uint8_t code;
    bool extended;
};

CursesKey Char(int c) { return {false, c}; }
CursesKey Code(int c) { return {true, c}; }

TEST(TerminalKeys, EventsBecomeTheirPcCodes) {
    const KeyCase cases[] = {
        // plain keys
        {Char('a'), 'a', false},
        {Char('Q'), 'Q', false},
        {Char(' '), ' ', false},
        {Char('~'), '~', false},
        {Char('\r'), keys::Enter, false},
        {Code(KEY_ENTER), keys::Enter, false},
        {Char(27), keys::Esc, false},
        {Char(9), keys::Tab, false},
        {Char(8), keys::Backspace, false},
        {Char(127), keys::Backspace, false},
        {Code(KEY_BACKSPACE), keys::Backspace, false},
        {Char(1), 1, false},    // Ctrl-A
        {Char(3), 3, false},    // Ctrl-C in raw mode
        {Char(26), 26, false},  // Ctrl-Z
        // typed non-ASCII characters as their code page 437 bytes
        {Char(0xE9), 0x82, false},    // é
        {Char(0x2591), 0xB0, false},  // ░
        {Char(0xA0), 0xFF, false},    // no-break space
        // cursor keys
        {Code(KEY_HOME), keys::Home, true},
        {Code(KEY_UP), keys::Up, true},
        {Code(KEY_PPAGE), keys::PgUp, true},
        {Code(KEY_LEFT), keys::Left, true},
        {Code(KEY_RIGHT), keys::Right, true},
        {Code(KEY_END), keys::End, true},
        {Code(KEY_DOWN), keys::Down, true},
        {Code(KEY_NPAGE), keys::PgDn, true},
        {Code(KEY_IC), keys::Ins, true},
        {Code(KEY_DC), keys::Del, true},
        {Code(KEY_BTAB), keys::ShiftTab, true},
        {Code(KEY_SLEFT), keys::Left, true},
        {Code(KEY_A1), keys::Home, true},
        {Code(KEY_C3), keys::PgDn, true},
        // function keys, alone and with Shift, Ctrl and Alt (xterm numbering)
        {Code(KEY_F(1)), keys::F1, true},
        {Code(KEY_F(10)), keys::F10, true},
        {Code(KEY_F(11)), 0x85, true},
        {Code(KEY_F(12)), 0x86, true},
        {Code(KEY_F(13)), 0x54, true},
        {Code(KEY_F(22)), 0x5D, true},
        {Code(KEY_F(25)), 0x5E, true},
        {Code(KEY_F(34)), 0x67, true},
        {Code(KEY_F(49)), 0x68, true},
        {Code(KEY_F(58)), 0x71, true},
        // keys whose curses codes come from the terminal description
        {Code(0x220), keys::CtrlLeft, true},
        {Code(0x221), keys::CtrlRight, true},
        {Code(0x222), keys::CtrlEnd, true},
        {Code(0x223), keys::CtrlPgDn, true},
        {Code(0x224), keys::CtrlHome, true},
        {Code(0x225), keys::CtrlPgUp, true},
    };
    for (const KeyCase& c : cases) {
        std::optional<platform::KeyEvent> key = KeyFromCurses(c.event, Runtime);
        ASSERT_TRUE(key.has_value()) << "event " << c.event.value << " keycode " << c.event.isKeyCode;
        EXPECT_EQ(key->code, c.code) << "event " << c.event.value << " keycode " << c.event.isKeyCode;
        EXPECT_EQ(key->extended, c.extended) << "event " << c.event.value << " keycode " << c.event.isKeyCode;
    }
}

TEST(TerminalKeys, EventsWithoutAPcKeyGiveNothing) {
    const CursesKey cases[] = {
        Code(KEY_RESIZE), Code(KEY_MOUSE), Code(KEY_F(23)), Code(KEY_F(35)), Code(KEY_F(59)),
        Char(0),       // Ctrl-Space
        Char(0x4E2D),  // a character code page 437 lacks
        Char(0x85),    // a C1 control
        Code(0x226),   // a run-time code not looked up
    };
    for (const CursesKey& event : cases)
        EXPECT_FALSE(KeyFromCurses(event, Runtime).has_value())
            << "event " << event.value << " keycode " << event.isKeyCode;
}

TEST(TerminalKeys, EscThenALetterIsAltWithThePcScanCode) {
    const std::pair<char, uint8_t> cases[] = {
        {'q', 0x10}, {'p', 0x19},       {'a', 0x1E},       {'l', 0x26}, {'z', 0x2C},
        {'m', 0x32}, {'c', keys::AltC}, {'C', keys::AltC}, {'i', 0x17}, {'h', 0x23},
    };
    for (auto [letter, scan] : cases) {
        std::optional<platform::KeyEvent> alt = AltKey({static_cast<uint8_t>(letter), false});
        ASSERT_TRUE(alt.has_value()) << "Alt-" << letter;
        EXPECT_EQ(alt->code, scan) << "Alt-" << letter;
        EXPECT_TRUE(alt->extended) << "Alt-" << letter;
    }
}

TEST(TerminalKeys, EscThenAnythingElseStaysTwoKeys) {
    const platform::KeyEvent cases[] = {
        {'1', false},  {'[', false},     {keys::Esc, false}, {keys::Enter, false},
        {0x82, false}, {keys::Up, true},  // the scan code of Up is the code of H: still no Alt-H
    };
    for (const platform::KeyEvent& follower : cases)
        EXPECT_FALSE(AltKey(follower).has_value())
            << "follower " << int(follower.code) << " " << follower.extended;
}

}  // namespace
}  // namespace quire
