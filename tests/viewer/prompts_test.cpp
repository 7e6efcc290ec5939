// The message line: notices framed and cut at the row's end, the text question
// with its ending keys, and the yes/no question with its default.
#include <gtest/gtest.h>

#include <string>

#include "screen/console.h"
#include "screen/keyboard.h"
#include "screen/saved_windows.h"
#include "screen/video.h"
#include "tests/viewer/viewer_fixture.h"
#include "viewer/display.h"
#include "viewer/prompts.h"
#include "viewer/status_bar.h"

namespace quire::test {
namespace {

// Calls the message line's functions directly, on a screen where the viewer has already drawn its
// page and bars and run out of keys. Without a scripted key, a prompt throws OutOfKeys while it
// waits, which leaves it on the screen to be examined. With keys queued beforehand it returns, and
// the tests then check the answer and that the bottom row, the cursor and the text colour are as
// they should be.
class PromptsTest : public ViewerTest {
protected:
    // The viewer started on 100 lines, waiting in the command loop.
    void SetUp() override {
        // This override replaces the base fixture's set-up, so that has to be called by name,
        // before anything is loaded.
        ViewerTest::SetUp();
        encode::ManuscriptContent content = TextManuscript(NumberedLines(100));
        content.title = "Prompts";
        content.outputPermission = 2;
        Load(content);
        RunKeys();
        bars_ = RowText(25);
    }

    // The bottom row's attributes from one column to another, all equal to attribute.
    void ExpectAttributes(int from, int to, uint8_t attribute, const std::string& what) {
        // Both ends are included. The assertion leaves this helper at the first wrong column,
        // which gives one failure instead of up to 80, and the calling test goes on.
        for (int column = from; column <= to; ++column)
            ASSERT_EQ(AttributeAt(column, 25), attribute) << what << ", column " << column;
    }

    // The characters of the untouched bottom row, without attributes, so tests that compare
    // colours do that separately.
    std::string bars_;
};

TEST_F(PromptsTest, MessageIsFramedAndLeavesTheRestOfTheRow) {
    EXPECT_THROW(ShowMessage("Cannot create x"), headless::OutOfKeys);  // seen while it waits
    const std::string framed = "  Cannot create x.  Press any key.  ";
    // The frame adds 2 columns before the 15 characters and 19 after them, so the message covers
    // columns 1 to 36 and the old bar shows from 37 on.
    EXPECT_EQ(RowText(25), framed + bars_.substr(framed.size()));
    ExpectAttributes(1, static_cast<int>(framed.size()), 0x1F, "message");
    ExpectAttributes(static_cast<int>(framed.size()) + 1, 80, 0x70, "bar");
    EXPECT_FALSE(CursorIsVisible());
}

TEST_F(PromptsTest, MessageLengths) {
    const std::string fits(59, 'm');  // 2 + 59 + 19 = 80 columns
    const std::string longText(100, 'l');
    struct Case {
        std::string text, row;
    };
    // With 60 characters the whole would take 81 columns, so the last blank is lost; with 100,
    // only 78 fit after the two leading blanks and the key hint goes too.
    const Case cases[] = {
        {fits, "  " + fits + ".  Press any key.  "},
        {std::string(60, 'm'), "  " + std::string(60, 'm') + ".  Press any key. "},
        {longText, "  " + std::string(78, 'l')},
    };
    for (const Case& c : cases) {
        // This cell follows column 80 of row 25 in the grid, so a message written past the row's
        // end would overwrite the mark.
        CellAt(1, 26) = {'Z', 0x4E};  // the grid's first cell past the screen
        EXPECT_THROW(ShowMessage(c.text), headless::OutOfKeys);
        EXPECT_EQ(RowText(25), c.row) << c.text.size() << " characters";
        ExpectAttributes(1, 80, 0x1F, std::to_string(c.text.size()) + " characters");
        EXPECT_EQ(CellAt(1, 26).character, 'Z') << c.text.size() << " characters";
        EXPECT_EQ(RowText(24), Row({{1, "Line 23"}})) << c.text.size() << " characters";
    }
}

TEST_F(PromptsTest, MessageEndsOnAnyKeyAndGivesTheRowBack) {
    for (auto [code, extended] : {std::pair<uint8_t, bool>{'x', false}, {keys::Up, true}, {keys::F1, true},
                                  {keys::Esc, false}, {keys::Enter, false}}) {
        headless::AddKey(code, extended);
        const int columnBefore = CursorColumn(), rowBefore = CursorRow();
        ShowMessage("Printer not ready");
        EXPECT_EQ(headless::PendingKeys(), 0) << "code " << int(code);
        EXPECT_EQ(RowText(25), bars_) << "code " << int(code);
        ExpectAttributes(1, 80, 0x70, "after code " + std::to_string(code));
        EXPECT_EQ(CursorColumn(), columnBefore);
        EXPECT_EQ(CursorRow(), rowBefore);
        EXPECT_FALSE(CursorIsVisible());
    }
}

TEST_F(PromptsTest, AskStringShowsPromptAndField) {
    EXPECT_THROW(AskString("Filename to send to: ", "old.txt"), headless::OutOfKeys);
    const std::string prompt = " Filename to send to: ";
    EXPECT_EQ(RowText(25).substr(0, prompt.size() + 37), prompt + "old.txt" + std::string(30, ' '));
    ExpectAttributes(1, static_cast<int>(prompt.size()), 0x1F, "prompt");
    ExpectAttributes(static_cast<int>(prompt.size()) + 1, static_cast<int>(prompt.size()) + 37, FieldColour(), "field");
    // The prompt takes 22 columns and the field starts at 23, so the cursor stands at 30, just
    // after the seven characters of the initial text.
    EXPECT_EQ(CursorColumn(), static_cast<int>(prompt.size()) + 1 + 7);
}

TEST_F(PromptsTest, AskStringEndingKeys) {
    struct Case {
        const char* what;
        std::string typed;
        uint8_t endCode;
        bool endExtended;
        std::string result;
    };
    // Typed text replaces the initial text instead of adding to it. Esc drops what was typed and
    // gives the initial text back, while Up and Down keep it like Enter; PromptKey tells the
    // caller which key ended the question.
    const Case cases[] = {
        {"Enter", "abc", keys::Enter, false, "abc"},
        {"Enter at once", "", keys::Enter, false, "initial"},
        {"Esc", "abc", keys::Esc, false, "initial"},
        {"Up", "xy", keys::Up, true, "xy"},
        {"Down", "z", keys::Down, true, "z"},
    };
    for (const Case& c : cases) {
        // An attribute unlike the page's, so that the check below shows AskString setting
        // NormalColour itself, not putting back what it found.
        SetTextAttribute(0x4E);
        headless::AddKeys(c.typed);
        headless::AddKey(c.endCode, c.endExtended);
        EXPECT_EQ(AskString("Text: ", "initial"), c.result) << c.what;
        EXPECT_EQ(Prompts.PromptKey, c.endCode) << c.what;
        EXPECT_EQ(RowText(25), bars_) << c.what;
        EXPECT_EQ(TextAttribute(), Colours.NormalColour) << c.what;
        EXPECT_FALSE(CursorIsVisible()) << c.what;
        EXPECT_EQ(CursorColumn(), 1) << c.what;
        EXPECT_EQ(CursorRow(), 1) << c.what;
    }
}

TEST_F(PromptsTest, AskYesNoShowsTheDefaultUnderTheCursor) {
    for (bool answer : {true, false}) {
        bool flag = answer;
        // The first round ends by a throw with its question still on the row, so the row is
        // cleared before the second.
        ClearBottomRow();
        WriteAt(40, 25, 0x70, "rest");
        EXPECT_THROW(AskYesNo("Print all", flag), headless::OutOfKeys);
        const std::string shown = std::string(" Print all ? (Y/N) ") + (answer ? "Y " : "N ");
        EXPECT_EQ(RowText(25), Row({{1, shown}, {40, "rest"}})) << answer;
        ExpectAttributes(1, static_cast<int>(shown.size()), 0x1F, "question");
        // The question takes 19 columns, so the cursor stands on the Y or N in column 20.
        EXPECT_EQ(CursorColumn(), 20) << answer;
        EXPECT_EQ(CursorRow(), 25) << answer;
        EXPECT_TRUE(CursorIsVisible()) << answer;
    }
}

TEST_F(PromptsTest, AskYesNoAnswers) {
    struct Key {
        uint8_t code;
        bool extended;
    };
    struct Case {
        const char* what;
        bool before;
        std::vector<Key> keys;
        bool after;
    };
    // The extended keys with the codes of Y and N must not count as answers, and Esc does not end
    // this question as it does AskString.
    const Key ignored[] = {{keys::Esc, false}, {' ', false}, {keys::Up, true}, {'Y', true}, {'N', true}, {'q', false}};
    std::vector<Key> ignoredThenN(std::begin(ignored), std::end(ignored));
    ignoredThenN.push_back({'N', false});
    std::vector<Key> ignoredThenEnter(std::begin(ignored), std::end(ignored));
    ignoredThenEnter.push_back({keys::Enter, false});
    const Case cases[] = {
        {"y", false, {{'y', false}}, true},          {"Y", false, {{'Y', false}}, true},
        {"n", true, {{'n', false}}, false},          {"N", true, {{'N', false}}, false},
        {"Enter keeps yes", true, {{keys::Enter, false}}, true},
        {"Enter keeps no", false, {{keys::Enter, false}}, false},
        {"others ignored, then N", true, ignoredThenN, false},
        {"others ignored, then Enter", true, ignoredThenEnter, true},
    };
    for (const Case& c : cases) {
        // A marker value: AskYesNo must leave PromptKey alone, so the key that ended an earlier
        // text question is still known afterwards.
        Prompts.PromptKey = 99;
        for (const Key& key : c.keys) headless::AddKey(key.code, key.extended);
        bool answer = c.before;
        AskYesNo("Continue with next page", answer);
        EXPECT_EQ(answer, c.after) << c.what;
        EXPECT_EQ(headless::PendingKeys(), 0) << c.what;
        EXPECT_EQ(Prompts.PromptKey, 99) << c.what;
        EXPECT_EQ(RowText(25), bars_) << c.what;
        EXPECT_EQ(TextAttribute(), Colours.NormalColour) << c.what;
        EXPECT_FALSE(CursorIsVisible()) << c.what;
    }
}

}  // namespace
}  // namespace quire::test
