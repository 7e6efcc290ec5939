// The mapping from curses key events to PC key codes: plain characters, the
// function and cursor keys by table, and the Alt forms of the letters.
#define NCURSES_WIDECHAR 1
#include "platform/terminal/key_decode.h"

#include <curses.h>

#include <cstdint>
#include <string_view>

#include "platform/cp437.h"

namespace quire::terminal {

namespace {

struct KeyRow {
    int curses;
    uint8_t scan;
};

// Function and cursor keys with fixed curses codes. A shifted cursor key gives
// the scan code of the plain one, as on the PC.
constexpr KeyRow FixedKeys[] = {
    {KEY_HOME, keys::Home},  {KEY_UP, keys::Up},         {KEY_PPAGE, keys::PgUp},
    {KEY_LEFT, keys::Left},  {KEY_RIGHT, keys::Right},   {KEY_END, keys::End},
    {KEY_DOWN, keys::Down},  {KEY_NPAGE, keys::PgDn},    {KEY_IC, keys::Ins},
    {KEY_DC, keys::Del},     {KEY_BTAB, keys::ShiftTab}, {KEY_A1, keys::Home},
    {KEY_A3, keys::PgUp},    {KEY_C1, keys::End},        {KEY_C3, keys::PgDn},
    {KEY_SHOME, keys::Home}, {KEY_SR, keys::Up},         {KEY_SPREVIOUS, keys::PgUp},
    {KEY_SLEFT, keys::Left}, {KEY_SRIGHT, keys::Right},  {KEY_SEND, keys::End},
    {KEY_SF, keys::Down},    {KEY_SNEXT, keys::PgDn},    {KEY_SIC, keys::Ins},
    {KEY_SDC, keys::Del},    {KEY_F(11), 0x85},          {KEY_F(12), 0x86},
};

// The ten function keys alone and with a modifier: the first curses number of
// the group (xterm's numbering) and the scan code of its F1.
struct FunctionGroup {
    int firstCurses;
    uint8_t firstScan;
};
constexpr FunctionGroup FunctionGroups[] = {
    {1, keys::F1},  // F1..F10
    {13, 0x54},     // Shift-F1..F10
    {25, 0x5E},     // Ctrl-F1..F10
    {49, 0x68},     // Alt-F1..F10
};

// The letters in the order of their PC scan codes, by keyboard row.
struct LetterRow {
    std::string_view letters;
    uint8_t firstScan;
};
constexpr LetterRow LetterRows[] = {{"QWERTYUIOP", 0x10}, {"ASDFGHJKL", 0x1E}, {"ZXCVBNM", 0x2C}};

// The event of a function or cursor key, by its scan code.
constexpr platform::KeyEvent Extended(uint8_t scan) { return {scan, true}; }

// The event of a plain key, by its character code.
constexpr platform::KeyEvent Plain(uint8_t code) { return {code, false}; }

// The PC key of a curses function-key code.
std::optional<platform::KeyEvent> FunctionKey(int code, const RuntimeKeyCodes& codes) {
    if (code == KEY_BACKSPACE) return Plain(keys::Backspace);
    if (code == KEY_ENTER) return Plain(keys::Enter);
    for (const KeyRow& row : FixedKeys)
        if (row.curses == code) return Extended(row.scan);
    for (const FunctionGroup& group : FunctionGroups) {
        int n = code - KEY_F(group.firstCurses);
        if (n >= 0 && n < 10) return Extended(static_cast<uint8_t>(group.firstScan + n));
    }
    const KeyRow runtimeKeys[] = {
        {codes.ctrlLeft, keys::CtrlLeft}, {codes.ctrlRight, keys::CtrlRight},
        {codes.ctrlEnd, keys::CtrlEnd},   {codes.ctrlPgDn, keys::CtrlPgDn},
        {codes.ctrlHome, keys::CtrlHome}, {codes.ctrlPgUp, keys::CtrlPgUp},
    };
    for (const KeyRow& row : runtimeKeys)
        if (row.curses != 0 && row.curses == code) return Extended(row.scan);
    return std::nullopt;
}

// The PC key of a typed character: ASCII and control codes as they are (DEL as
// Backspace), anything else as its code page 437 byte when it has one.
std::optional<platform::KeyEvent> CharacterKey(int character) {
    if (character == 0) return std::nullopt;
    if (character == 0x7F) return Plain(keys::Backspace);
    if (character < 0x7F) return Plain(static_cast<uint8_t>(character));
    int byte = platform::Cp437FromUnicode(static_cast<char32_t>(character));
    if (byte < 0) return std::nullopt;
    return Plain(static_cast<uint8_t>(byte));
}

}  // namespace

// A function-key code through the tables, a character as itself or its byte.
std::optional<platform::KeyEvent> KeyFromCurses(const CursesKey& event, const RuntimeKeyCodes& codes) {
    return event.isKeyCode ? FunctionKey(event.value, codes) : CharacterKey(event.value);
}

// "[" (a control sequence) or "O" (a single shift three, as the keypad sends).
bool OpensSequence(const platform::KeyEvent& follower) {
    return !follower.extended && (follower.code == '[' || follower.code == 'O');
}

// Parameter bytes 30h-3Fh and intermediate bytes 20h-2Fh go on; anything else ends.
bool EndsSequence(const CursesKey& event) {
    return event.isKeyCode || event.value < 0x20 || event.value > 0x3F;
}

// A letter, either case, to its Alt scan code by its place on the keyboard.
std::optional<platform::KeyEvent> AltKey(const platform::KeyEvent& follower) {
    if (follower.extended) return std::nullopt;
    uint8_t letter = UpperCaseKey(follower.code);
    for (const LetterRow& row : LetterRows) {
        size_t at = row.letters.find(static_cast<char>(letter));
        if (at != std::string_view::npos) return Extended(static_cast<uint8_t>(row.firstScan + at));
    }
    return std::nullopt;
}

}  // namespace quire::terminal
