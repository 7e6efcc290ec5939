// The console backend's key decoder: the fields of console key events in, PC
// key codes out, as a table; the events are those the Windows console (and
// wine on a terminal) gives for each key.
#include <gtest/gtest.h>

#include "platform/windows/key_decode.h"

namespace quire {
namespace {

struct Case {
    const char* name;
    // The values are the character, the scan code, then Shift, Ctrl and Alt. A character of 0
    // means that the event brought none.
    console::ConsoleKey key;
    // When this is false, the code and extended columns are only fillers and are not compared.
    bool decoded;
    uint8_t code;
    bool extended;
};

// Modifiers select another code for the same key: F1 is 3Bh but 54h with Shift, and F10 is 44h but
// 67h with Ctrl and 71h with Alt. Alt with a letter gives an extended key, while Ctrl and Alt
// together keep the character, as AltGr needs.
TEST(ConsoleKeys, EventsBecomeThePcsKeyCodes) {
    constexpr bool S = true, C = true, A = true, _ = false;
    const Case cases[] = {
        {"a", {u'a', 0x1E, _, _, _}, true, 'a', false},
        {"Ctrl-C as a character", {3, 0x2E, _, C, _}, true, 3, false},
        {"Enter", {13, 0x1C, _, _, _}, true, keys::Enter, false},
        {"Esc with its character", {27, 0x01, _, _, _}, true, keys::Esc, false},
        {"Esc as wine gives it", {0, 0x01, _, _, _}, true, keys::Esc, false},
        {"Backspace without its character", {0, 0x0E, _, _, _}, true, keys::Backspace, false},
        {"Tab", {9, 0x0F, _, _, _}, true, keys::Tab, false},
        {"Shift-Tab", {9, 0x0F, S, _, _}, true, keys::ShiftTab, true},
        {"Shift-Tab without its character", {0, 0x0F, S, _, _}, true, keys::ShiftTab, true},
        {"a box corner in code page 437", {u'\u250C', 0, _, _, _}, true, 0xDA, false},
        {"é", {u'\u00E9', 0, _, _, _}, true, 0x82, false},
        {"Down", {0, 0x50, _, _, _}, true, keys::Down, true},
        {"PgDn", {0, 0x51, _, _, _}, true, keys::PgDn, true},
        {"Ctrl-PgDn", {0, 0x51, _, C, _}, true, keys::CtrlPgDn, true},
        {"Ctrl-Home", {0, 0x47, _, C, _}, true, keys::CtrlHome, true},
        {"Ctrl-Left", {0, 0x4B, _, C, _}, true, keys::CtrlLeft, true},
        {"Alt-Up", {0, 0x48, _, _, A}, true, 0x98, true},
        {"F1", {0, 0x3B, _, _, _}, true, keys::F1, true},
        {"Shift-F1", {0, 0x3B, S, _, _}, true, 0x54, true},
        {"Ctrl-F10", {0, 0x44, _, C, _}, true, 0x67, true},
        {"Alt-F10", {0, 0x44, _, _, A}, true, 0x71, true},
        {"F11", {0, 0x57, _, _, _}, true, 0x85, true},
        {"Alt-F12", {0, 0x58, _, _, A}, true, 0x8C, true},
        {"Alt-C", {u'c', 0x2E, _, _, A}, true, keys::AltC, true},
        {"AltGr (Ctrl and Alt) with a character", {u'@', 0x10, _, C, A}, true, '@', false},
        {"Shift alone", {0, 0x2A, S, _, _}, false, 0, false},
        {"Alt alone", {0, 0x38, _, _, A}, false, 0, false},
        {"the keypad's minus", {0, 0x4A, _, _, _}, false, 0, false},
        {"a character code page 437 lacks", {u'\u20AC', 0, _, _, _}, false, 0, false},
    };
    for (const Case& c : cases) {
        // Reset for each case, so a character dropped earlier cannot count for the next one.
        bool dropped = false;
        const auto key = console::DecodeConsoleKey(c.key, dropped);
        // An assertion, because the comparisons below make sense only when the presence of a key
        // is as expected.
        ASSERT_EQ(key.has_value(), c.decoded) << c.name;
        // A key that gives nothing, such as Shift alone, is not a dropped character. Only one that
        // code page 437 cannot express sets the flag. The string_view makes this compare text
        // instead of pointers.
        EXPECT_EQ(dropped, std::string_view(c.name) == "a character code page 437 lacks") << c.name;
        // An empty result has no key to read, so the case ends here.
        if (!key) continue;
        EXPECT_EQ(key->code, c.code) << c.name;
        EXPECT_EQ(key->extended, c.extended) << c.name;
    }
}

}  // namespace
}  // namespace quire
