// Keys and the field editor: command keys with their extended flag, EditField
// on scripted keys (text, end key, cursor and what the field shows), the
// prompt's colours, and upper-casing.
#include <gtest/gtest.h>

#include "tests/screen/screen_start.h"
#include "tests/support/support.h"

namespace quire {
namespace {

// A key script as text: plain bytes are plain keys, '\x01' then a byte is the
// extended key with that scan code.
std::string X(uint8_t scan) { return std::string{'\x01', static_cast<char>(scan)}; }

// Queues the keys without reading any, so a script can be added before the call that consumes it.
// The casts keep bytes such as 0x9A in the range 0 to 255 where char is signed.
void AddScript(std::string_view script) {
    for (size_t i = 0; i < script.size(); ++i) {
        // The marker takes the next byte with it through ++i. A marker at the very end has no scan
        // code to take and goes in as plain key 1.
        if (script[i] == '\x01' && i + 1 < script.size())
            headless::AddKey(static_cast<uint8_t>(script[++i]), true);
        else
            headless::AddKey(static_cast<uint8_t>(script[i]));
    }
}

TEST(ReadCommandKey, SetsExtendedKeyAndShowsTheScreenFirst) {
    test::StartScreen();
    test::PressExtended(keys::PgDn);
    test::PressKey('q');
    // CursorVisible reports what the last PresentScreen was given, so finding the new state after
    // the read shows that the screen was presented with it.
    ShowCursor();
    EXPECT_EQ(ReadCommandKey(), keys::PgDn);
    EXPECT_TRUE(Keyboard.ExtendedKey);
    EXPECT_TRUE(headless::CursorVisible());
    HideCursor();
    EXPECT_EQ(ReadCommandKey(), 'q');
    EXPECT_FALSE(Keyboard.ExtendedKey);
    EXPECT_FALSE(headless::CursorVisible());
}

TEST(ReadCommandKey, AnEmptyScriptFailsInsteadOfHanging) {
    test::StartScreen();
    try {
        ReadCommandKey();
        FAIL() << "ReadCommandKey returned without a key";
    } catch (const headless::OutOfKeys& error) {
        EXPECT_NE(std::string(error.what()).find("key script is empty"), std::string::npos);
    }
}

TEST(PauseFor, ShowsTheScreenAndCountsTheWait) {
    test::StartScreen();
    ShowCursor();
    PauseFor(1500);
    EXPECT_EQ(headless::PausedMilliseconds(), 1500);
    EXPECT_TRUE(headless::CursorVisible());
}

// One EditField run: field at column 10 of row 5.
struct EditCase {
    const char* name;
    const char* initial;
    // Width of the field in cells as well as the limit on the text; 0 is allowed and tested.
    int maxLength;
    std::string script;
    const char* text;  // returned
    uint8_t termKey;
    // A screen column, not an offset into the text: six letters typed from column 10 leave the
    // cursor at 16. On a full field, End or typing keeps it on the last cell, so width 5 gives 14.
    int cursorColumn;   // where the cursor stands at the end
    // Dots are the backdrop drawn before the edit, so they mark cells that EditField left alone.
    const char* shown;  // the cells from column 10 on
    // Keyboard.InsertMode after the run. It is true unless the script presses Ins, since
    // StartScreen puts it back on for each case.
    bool insertAfter = true;
};

constexpr int FieldX = 10, FieldY = 5;

// The shown column tells how much of the field was redrawn. A first letter or Esc blanks the whole
// width, so x typed over hello in a field of 10 leaves x, nine blanks and then a dot, while
// Backspace blanks just the one cell freed at the end of the text. In overwrite mode the last cell
// keeps taking letters: abcd in a field of 3 puts c in column 12, then d over it, giving abd.
const EditCase EditCases[] = {
    {"first letter replaces", "hello", 10, "x\r", "x", 13, 11, "x         ."},
    {"End first keeps", "hello", 10, X(keys::End) + "!\r", "hello!", 13, 16, "hello!...."},
    {"Home Right then insert", "hello", 10, X(keys::Home) + X(keys::Right) + "X\r", "hXello", 13, 12,
     "hXello...."},
    {"Right at the end stays", "hello", 10, X(keys::Right) + "!\r", "hello!", 13, 16, "hello!...."},
    {"Backspace first keeps", "hello", 10, "\b\r", "hell", 13, 14, "hell ....."},
    {"Backspace in the middle", "hello", 10, X(keys::Left) + X(keys::Left) + "\b\r", "helo", 13, 12,
     "helo ....."},
    {"Backspace at the start", "ab", 10, X(keys::Home) + "\b\r", "ab", 13, 10, "ab........"},
    {"Del removes under the cursor", "hello", 10, X(keys::Home) + X(keys::Del) + "\r", "ello", 13, 10,
     "ello ....."},
    {"Del past the end", "hi", 10, X(keys::Del) + "\r", "hi", 13, 12, "hi ......."},
    {"Left stops at the start", "ab", 10, X(keys::Home) + X(keys::Left) + "X\r", "Xab", 13, 11, "Xab......."},
    {"full initial ignores typing", "abcde", 5, X(keys::Right) + "z\r", "abcde", 13, 15, "abcde....."},
    {"full initial, first letter empties", "abcde", 5, "z\r", "z", 13, 11, "z    ....."},
    {"End on a full field", "abcde", 5, X(keys::End) + "\r", "abcde", 13, 14, "abcde....."},
    {"End on a full field, overwrite", "abcde", 5, X(keys::End) + X(keys::Ins) + "yz\r", "abcdz", 13, 14,
     "abcdz.....", false},
    {"insert refuses a full field", "", 3, "abcd\r", "abc", 13, 12, "abc......."},
    {"insert in the middle of a full field", "abc", 3, X(keys::Home) + "z\r", "abc", 13, 10, "abc......."},
    {"overwrite keeps the last cell", "", 3, X(keys::Ins) + "abcd\r", "abd", 13, 12, "abd.......", false},
    {"overwrite in the middle", "hello", 10, X(keys::Home) + X(keys::Ins) + "J\r", "Jello", 13, 11,
     "Jello.....", false},
    {"tilde is no text", "hello", 10, "~\r", "hello", 13, 15, "hello....."},
    {"typed letters beyond ASCII are text", "", 10, "Z\x9aRICH\r", "Z\x9aRICH", 13, 16, "Z\x9aRICH    ."},
    {"80h and FEh are text", "", 10, "\x80\xfe\r", "\x80\xfe", 13, 12, "\x80\xfe        ."},
    {"7Fh and FFh are no text", "ab", 10, "\x7f\xff\r", "ab", 13, 12, "ab........"},
    {"Tab is ignored", "ab", 10, "\tc\r", "abc", 13, 13, "abc......."},
    {"F1 is no text", "ab", 10, X(keys::F1) + "c\r", "abc", 13, 13, "abc......."},
    {"capital H and P are text", "", 10, "HP\r", "HP", 13, 12, "HP        ."},
    {"Up ends and keeps the edits", "hello", 10, X(keys::End) + "!" + X(keys::Up), "hello!", keys::Up, 16,
     "hello!...."},
    {"Down ends and keeps the edits", "hello", 10, "\b" + X(keys::Down), "hell", keys::Down, 14,
     "hell ....."},
    {"Esc gives the initial text back", "hello", 8, "ab" + X(keys::Home) + "\x1b", "hello", 27, 18,
     "hello   .."},
    {"Esc after deleting", "hello", 8, X(keys::Home) + X(keys::Del) + X(keys::Del) + "\x1b", "hello", 27, 18,
     "hello   .."},
    {"no width at all", "", 0, X(keys::End) + X(keys::Del) + "a\b\r", "", 13, 10, " ........."},
};

TEST(EditField, EditsByItsKeys) {
    for (const EditCase& c : EditCases) {
        test::StartScreen();
        FillRect(1, FieldY, 80, FieldY, 7, 0, '.');
        // Set after the dots are drawn in another colour, so finding 0x1F in the field's first
        // cell proves that EditField wrote it in the current attribute.
        SetTextAttribute(0x1F);
        AddScript(c.script);
        uint8_t termKey = 0;
        const std::string text = EditField(FieldX, FieldY, c.maxLength, c.initial, termKey);
        EXPECT_EQ(text, c.text) << c.name;
        EXPECT_EQ(termKey, c.termKey) << c.name;
        // Up and Down are the end keys here that arrive as extended keys; Enter and Esc are plain.
        EXPECT_EQ(Keyboard.ExtendedKey, c.termKey == keys::Up || c.termKey == keys::Down) << c.name;
        EXPECT_EQ(CursorColumn(), c.cursorColumn) << c.name;
        EXPECT_EQ(CursorRow(), FieldY) << c.name;
        const std::string shown(c.shown);
        EXPECT_EQ(test::RowText(FieldY).substr(FieldX - 1, shown.size()), shown) << c.name;
        EXPECT_EQ(test::AttributeAt(FieldX, FieldY), 0x1F) << c.name;
        EXPECT_EQ(Keyboard.InsertMode, c.insertAfter) << c.name;
        // Nothing may be left over: an edit that ended too early would leave keys in the script.
        EXPECT_EQ(headless::PendingKeys(), 0) << c.name;
    }
}

TEST(EditField, ShowsTheFieldCursorOfTheDisplay) {
    for (const test::CursorShape& c : test::VisibleCursorShapes) {
        test::StartScreen(25, c.colour);
        // Hidden first, so a visible cursor at the end must be the work of EditField.
        HideCursor();
        headless::AddKeys("\r");
        uint8_t termKey = 0;
        EditField(1, 1, 5, "", termKey);
        EXPECT_TRUE(headless::CursorVisible()) << "colour=" << c.colour;
        EXPECT_EQ(GetCursor().startLine, c.startLine) << "colour=" << c.colour;
        EXPECT_EQ(GetCursor().endLine, c.endLine) << "colour=" << c.colour;
    }
}

TEST(EditField, InsertModeLastsIntoTheNextField) {
    test::StartScreen();
    uint8_t termKey = 0;
    AddScript(X(keys::Ins) + "\r");
    EditField(1, 1, 5, "abc", termKey);
    EXPECT_FALSE(Keyboard.InsertMode);
    // No StartScreen in between, as that would turn insert mode back on. With it still off, X
    // replaces the a and gives Xbc; inserting would give Xabc.
    AddScript(X(keys::Home) + "X\r");
    EXPECT_EQ(EditField(1, 2, 5, "abc", termKey), "Xbc");
}

TEST(PromptField, EditsInFieldColourAndLeavesTheAnswerInTheCallersColour) {
    test::StartScreen();
    SetTextAttribute(0xC4);  // blink bit, red on red
    std::string value = "old";
    uint8_t termKey = 0;
    AddScript(X(keys::End) + "ab");  // the script runs out while the field is being edited
    // The exception leaves the screen as it stood in mid-edit, which is the moment when the
    // editing colours can be read.
    EXPECT_THROW(PromptField(1, 25, 8, "Name: ", value, termKey), headless::OutOfKeys);
    EXPECT_EQ(test::RowText(25).substr(0, 16), "Name: oldab     ");
    // The prompt fills columns 1 to 6, the field of 8 fills 7 to 14, and column 15 is already
    // outside. The prompt keeps the caller's red background but loses the blink bit and gets a
    // bright white foreground, so 0xC4 becomes 0x4F and stays legible.
    EXPECT_EQ(test::AttributeAt(1, 25), 0x4F);
    EXPECT_EQ(test::AttributeAt(6, 25), 0x4F);
    EXPECT_EQ(test::AttributeAt(7, 25), 0x1F);
    EXPECT_EQ(test::AttributeAt(14, 25), 0x1F);
    EXPECT_EQ(test::AttributeAt(15, 25), 0x07);

    test::StartScreen();
    SetTextAttribute(0xC4);
    value = "old";
    AddScript(X(keys::End) + "ab\r");
    PromptField(1, 25, 8, "Name: ", value, termKey);
    EXPECT_EQ(value, "oldab");
    EXPECT_EQ(termKey, keys::Enter);
    EXPECT_EQ(TextAttribute(), 0xC4);
    EXPECT_EQ(test::RowText(25).substr(0, 16), "Name: oldab     ");
    // Prompt and field together, including the blanks after the answer, go back to 0xC4 once the
    // edit ends normally.
    for (int column = 1; column <= 14; ++column)
        EXPECT_EQ(test::AttributeAt(column, 25), 0xC4) << "column " << column;
}

TEST(PromptField, UsesTheMonochromeFieldColour) {
    test::StartScreen(25, false);
    EXPECT_EQ(FieldColour(), 0x70);
    SetTextAttribute(0x07);
    std::string value;
    uint8_t termKey = 0;
    // With no keys scripted, the first read throws, after prompt and field have been drawn. The
    // two characters of the prompt take columns 3 and 4, so the field begins at 5.
    EXPECT_THROW(PromptField(3, 2, 4, "> ", value, termKey), headless::OutOfKeys);
    EXPECT_EQ(test::AttributeAt(5, 2), 0x70);
    EXPECT_EQ(test::AttributeAt(3, 2), 0x0F);
}

TEST(UpperCaseText, ChangesOnlyTheLettersAToZ) {
    EXPECT_EQ(UpperCaseText("abc xyz ~09{} ABC"), "ABC XYZ ~09{} ABC");
    // Bytes from 0x80 up pass through unchanged even where a code page has letters there; just the
    // final z is raised.
    EXPECT_EQ(UpperCaseText("\x81\xA4\xE1z"), "\x81\xA4\xE1Z");
    EXPECT_EQ(UpperCaseText(""), "");
}

}  // namespace
}  // namespace quire
