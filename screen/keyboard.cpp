// Command keys, the single-line field editor and its prompt. Every key the
// viewer reads comes through ReadCommandKey; the editor draws through the
// console in the attribute its caller set.
#include "screen/keyboard.h"

#include <algorithm>

#include "platform/keyboard.h"
#include "screen/console.h"
#include "screen/saved_windows.h"
#include "screen/video.h"

namespace quire {

KeyboardState Keyboard;

namespace {

// The longest text a field holds.
constexpr size_t StringCapacity = 255;

// True for the characters the field editor takes as typed text: space to right
// brace, and the code page 437 letters and signs 80h to FEh that a character
// typed beyond ASCII arrives as (so "ZÜRICH" can be searched for).
bool InEditableChars(uint8_t code) { return (code >= 32 && code <= 125) || (code >= 0x80 && code <= 0xFE); }

// The field cursor: an underline, lower on a monochrome display.
void ShowFieldCursor() {
    if (Keyboard.MonochromeDisplay)
        SetCursorShape(12, 13);
    else
        SetCursorShape(6, 7);
}

// Writes text at (column, row) through the console.
void WriteField(int column, int row, std::string_view text) {
    MoveCursor(column, row);
    ConsoleWrite(text);
}

// The text followed by blanks up to width characters.
std::string PaddedTo(std::string_view text, int width) {
    std::string padded(text);
    if (static_cast<int>(padded.size()) < width) padded.resize(static_cast<size_t>(width), ' ');
    return padded;
}

// The working state of one EditField call.
struct Field {
    int x, y, maxLength;
    std::string text;
    int Pos;  // 1-based; the cursor stands at x + Pos - 1
};

// Puts the cursor where Pos says.
void PlaceFieldCursor(const Field& field) { MoveCursor(field.x + field.Pos - 1, field.y); }

// Takes a typed character at Pos, inserting or overwriting; on the last cell
// of the field Pos stays, so further typing goes on replacing that cell.
void TypeChar(Field& field, char character) {
    if (Keyboard.InsertMode) {
        if (static_cast<int>(field.text.size()) >= field.maxLength) return;
        field.text.insert(field.text.begin() + (field.Pos - 1), character);
        WriteField(field.x, field.y, field.text);
    } else {
        if (field.Pos == static_cast<int>(field.text.size()) + 1)
            field.text += character;
        else
            field.text[field.Pos - 1] = character;
        WriteField(field.x + field.Pos - 1, field.y, std::string_view(&character, 1));
    }
    if (field.Pos < field.maxLength) ++field.Pos;
    PlaceFieldCursor(field);
}

// Removes the character at Pos (none past the end) and blanks the freed cell.
void RemoveCharAt(Field& field) {
    if (field.Pos >= 1 && field.Pos <= static_cast<int>(field.text.size()))
        field.text.erase(field.text.begin() + (field.Pos - 1));
    WriteField(field.x, field.y, field.text + ' ');
}

// Acts on an extended editing key; keys without a meaning are ignored.
void EditKey(Field& field, uint8_t scan) {
    const int length = static_cast<int>(field.text.size());
    switch (scan) {
        case keys::Left:
            if (field.Pos != 1) --field.Pos;
            break;
        case keys::Right:
            if (field.Pos < field.maxLength && field.Pos <= length) ++field.Pos;
            break;
        case keys::Home: field.Pos = 1; break;
        case keys::End:
            // A full field puts the cursor on its last character; an empty
            // field of no width keeps it on the start column.
            field.Pos = length < field.maxLength ? length + 1 : std::max(length, 1);
            break;
        case keys::Ins: Keyboard.InsertMode = !Keyboard.InsertMode; break;
        case keys::Del: RemoveCharAt(field); break;
        default: return;
    }
    PlaceFieldCursor(field);
}

// Draws the field again after a resize, on the row its caller's redraw gives:
// the text with blanks to the field's width, the field cursor at Pos.
void RedrawField(Field& field, const FieldRedraw& redraw, uint8_t attribute) {
    if (redraw) field.y = redraw();
    SetTextAttribute(attribute);
    WriteField(field.x, field.y, PaddedTo(field.text, field.maxLength));
    ShowFieldCursor();
    PlaceFieldCursor(field);
}

// Writes prompt at (x, y) in bright white on the caller's background with the
// empty field behind it in FieldColour, which stays the console's attribute.
void DrawPrompt(int x, int y, int maxLength, std::string_view prompt, uint8_t callerAttribute) {
    MoveCursor(x, y);
    SetTextAttribute(static_cast<uint8_t>((callerAttribute & 0x70) | 0x0F));
    ConsoleWrite(prompt);
    SetTextAttribute(FieldColour());
    ConsoleWrite(std::string(maxLength, ' '));
}

// True for the keys that end editing: Enter and Esc, or the extended Up and Down.
bool EndsEditing(uint8_t code, bool extended) {
    return extended ? code == keys::Up || code == keys::Down : code == keys::Enter || code == keys::Esc;
}

}  // namespace

// The field colour and cursor follow the display: monochrome in mode 7.
void InitKeyboard() { Keyboard.MonochromeDisplay = GetVideoMode() == 7; }

// Shows the screen, waits for one key and returns its code; ExtendedKey tells
// whether the code is the scan code of a function or cursor key. A resize
// comes as keys::Resize, the grid already at the display's new height. While
// keys read together wait, the screen is shown only once they are done: a
// paste of keys costs no frame for each. Asking the terminal itself whether
// more keys came would cost every frame a system call.
uint8_t ReadCommandKey() {
    if (!platform::KeyReadAhead()) PresentScreen();
    const platform::KeyEvent key = platform::WaitForKey();
    Keyboard.ExtendedKey = key.extended;
    if (IsResize(key.code)) ResizeGrid(platform::DisplayRows());
    return key.code;
}

// True when the key just read is the display's change of size, which no key
// wait may take for a key.
bool IsResize(uint8_t code) { return Keyboard.ExtendedKey && code == keys::Resize; }

// Reads keys until one is not a resize, drawing the caller's screen afresh
// after each resize.
uint8_t ReadKeyRedrawing(const std::function<void()>& draw) {
    uint8_t code = ReadCommandKey();
    for (; IsResize(code); code = ReadCommandKey()) draw();
    return code;
}

// Looks at the keyboard without waiting, for the long jobs that Esc stops:
// true for Esc; a resize runs redraw, any other key is dropped.
bool EscTyped(const std::function<void()>& redraw) {
    if (!platform::KeyWaiting()) return false;
    const uint8_t code = ReadCommandKey();
    if (IsResize(code)) redraw();
    return code == keys::Esc && !Keyboard.ExtendedKey;
}

// Shows the screen, then waits the given number of milliseconds.
void PauseFor(int milliseconds) {
    PresentScreen();
    platform::Pause(milliseconds);
}

// The text with a to z turned into A to Z; every other byte unchanged.
std::string UpperCaseText(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) c = static_cast<char>(UpperCaseKey(static_cast<uint8_t>(c)));
    return upper;
}

// Bright white on blue, or black on grey on a monochrome display.
uint8_t FieldColour() { return Keyboard.MonochromeDisplay ? 0x70 : 0x1F; }

// Lets the reader edit a text of at most maxLength characters in the field at
// (x, y), in the console attribute in force. A typed character as the first
// key replaces the initial text; Esc gives the initial text back. termKey is
// the key that ended editing: Enter, Esc, or the extended Up or Down. A resize
// is no key: redraw draws the screen anew, and the field follows to its row.
std::string EditField(int x, int y, int maxLength, std::string_view initial, uint8_t& termKey,
                      const FieldRedraw& redraw) {
    const std::string original(initial.substr(0, StringCapacity));
    const uint8_t fieldAttribute = TextAttribute();
    Field field{x, y, std::clamp(maxLength, 0, static_cast<int>(StringCapacity)), original, 0};
    WriteField(x, y, field.text);
    ShowFieldCursor();
    field.Pos = static_cast<int>(field.text.size()) + 1;
    bool firstKey = true;
    for (;;) {
        const uint8_t key = ReadCommandKey();
        if (IsResize(key)) {
            RedrawField(field, redraw, fieldAttribute);
            continue;
        }
        const bool extended = Keyboard.ExtendedKey;
        const bool typed = !extended && InEditableChars(key);
        if (firstKey && typed) {
            field.text.clear();
            field.Pos = 1;
            WriteField(field.x, field.y, std::string(field.maxLength, ' '));
            PlaceFieldCursor(field);
        }
        firstKey = false;
        if (EndsEditing(key, extended)) {
            termKey = key;
            break;
        }
        if (typed) {
            if (field.Pos <= field.maxLength) TypeChar(field, static_cast<char>(key));
        } else if (extended) {
            EditKey(field, key);
        } else if (key == keys::Backspace && field.Pos > 1) {
            --field.Pos;
            RemoveCharAt(field);
            PlaceFieldCursor(field);
        }
    }
    if (termKey == keys::Esc) {
        field.text = original;
        WriteField(field.x, field.y, PaddedTo(original, field.maxLength));
    }
    return field.text;
}

// Writes prompt in bright white at (x, y) with an empty field behind it in
// FieldColour, edits value there, and leaves prompt and answer on the screen
// in the caller's attribute. After a resize, redraw draws the screen around
// and gives the prompt's new row.
void PromptField(int x, int y, int maxLength, std::string_view prompt, std::string& value, uint8_t& termKey,
                 const FieldRedraw& redraw) {
    x &= 0xFF;
    y &= 0xFF;
    maxLength &= 0xFF;
    const uint8_t callerAttribute = TextAttribute();
    DrawPrompt(x, y, maxLength, prompt, callerAttribute);
    value = EditField(x + static_cast<int>(prompt.size()), y, maxLength, value, termKey, [&] {
        if (redraw) y = redraw();
        DrawPrompt(x, y, maxLength, prompt, callerAttribute);
        return y;
    });
    SetTextAttribute(callerAttribute);
    WriteField(x, y, std::string(prompt) + PaddedTo(value, maxLength));
}

}  // namespace quire
