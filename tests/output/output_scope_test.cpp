// The scope question: its line on the screen, its keys, and the range each
// answer gives on manuscripts with and without sections.
#include "output/output_scope.h"

#include <gtest/gtest.h>

#include "screen/console.h"
#include "screen/saved_windows.h"
#include "screen/video.h"
#include "tests/output/output_fixture.h"
#include "viewer/display.h"
#include "viewer/prompts.h"
#include "viewer/window.h"

namespace quire::test {
namespace {

// The last letter but one is the default answer S, on which the cursor waits. The text is 67
// characters long, so the cursor stands in column 66.
constexpr std::string_view Question = " <W>hole manuscript, <S>ection only, or s<C>reen only ? (or Esc) S ";

class OutputScopeTest : public OutputTest {};

// 100 numbered lines, in sections from lines 10, 40 and 70 when sectioned.
encode::ManuscriptContent Hundred(bool sectioned) {
    encode::ManuscriptContent content = TextManuscript(NumberedLines(100));
    if (sectioned) content.sectionLines = {10, 40, 70};
    return content;
}

TEST_F(OutputScopeTest, AsksOnABlankMessageLineWithTheCursorOnTheDefault) {
    Start(Hundred(true));
    // Without a scripted key the question runs out at its first wait, so the screen still shows
    // it.
    EXPECT_FALSE(Finishes(OutputScope));
    EXPECT_EQ(RowText(25), Row({{1, std::string(Question)}}));
    // Column 80 lies beyond the text, so the message colour must fill the whole row.
    for (int column : {1, 40, 80}) EXPECT_EQ(AttributeAt(column, 25), Colours.MessageColour) << column;
    EXPECT_EQ(CursorColumn(), static_cast<int>(Question.size()) - 1);
    EXPECT_EQ(CursorRow(), 25);
    EXPECT_TRUE(CursorIsVisible());
}

TEST_F(OutputScopeTest, EachAnswerGivesItsRange) {
    struct Case {
        const char* name;
        std::vector<platform::KeyEvent> keys;
        bool sectioned;
        uint16_t topLine;
        int rows;
        uint16_t first, last;
    };
    const Case cases[] = {
        {"Enter is the section", {{keys::Enter}}, true, 45, 25, 40, 69},
        {"Enter without sections is the whole", {{keys::Enter}}, false, 45, 25, 1, 100},
        {"s without sections is the whole", {{'s'}}, false, 45, 25, 1, 100},
        {"lower-case s", {{'s'}}, true, 75, 25, 70, 100},
        {"before the first section counts as the first", {{'S'}}, true, 5, 25, 10, 39},
        {"w", {{'w'}}, true, 45, 25, 1, 100},
        {"c: the text rows", {{'c'}}, true, 45, 25, 45, 67},
        {"C on 50 rows", {{'C'}}, false, 1, 50, 1, 48},
        {"screen only on the last screen stops at the last line", {{'c'}}, false, 90, 25, 90, 100},
        {"F9, Del and Shift-F4 are no answers",
         {{0x43, true}, {0x53, true}, {0x57, true}, {'w'}},
         true,
         45,
         25,
         1,
         100},
        {"other keys are ignored", {{'x'}, {' '}, {'1'}, {keys::Enter}}, true, 45, 25, 40, 69},
    };
    for (const Case& c : cases) {
        Start(Hundred(c.sectioned), c.rows);
        Window.TopLine = c.topLine;
        // Start drew the first page, so the screen is redrawn to match the new top line before the
        // question covers its bottom row.
        RedrawPage();
        // No answer gives 99, so the 0 expected later must have been written by OutputScope.
        Prompts.PromptKey = 99;
        for (const platform::KeyEvent& key : c.keys) headless::AddKey(key.code, key.extended);
        ASSERT_TRUE(Finishes(OutputScope)) << c.name;
        EXPECT_EQ(Prompts.PromptKey, 0) << c.name;
        EXPECT_EQ(Range.RangeFirst, c.first) << c.name;
        EXPECT_EQ(Range.RangeLast, c.last) << c.name;
        EXPECT_EQ(AttributeAt(1, c.rows), Colours.StatusColour) << c.name << ": the key hints are back";
        EXPECT_FALSE(CursorIsVisible()) << c.name;
        EXPECT_EQ(TextAttribute(), Colours.NormalColour) << c.name;
    }
}

TEST_F(OutputScopeTest, EscKeepsTheRangeAndSaysCancelled) {
    Start(Hundred(true));
    // Neither a section nor the whole manuscript, so any write to the range after Esc would show.
    Range = {3, 9};
    PressKey(keys::Esc);
    ASSERT_TRUE(Finishes(OutputScope));
    EXPECT_EQ(Prompts.PromptKey, keys::Esc);
    EXPECT_EQ(Range.RangeFirst, 3);
    EXPECT_EQ(Range.RangeLast, 9);
    EXPECT_EQ(AttributeAt(1, 25), Colours.StatusColour);
    EXPECT_EQ(RowText(25).substr(0, 3), " L:");
}

// Permission 0 blocks both keys, 1 lets only P through, and 2 lets P and T through. A blocked key
// leaves the status row in place.
TEST_F(OutputScopeTest, TheOutputPermissionDecidesWhichOutputKeysWork) {
    struct Case {
        uint8_t permission;
        char key;
        const char* bottomRow;  // how it begins after the key
    };
    const std::string_view type = " <H>ewlett Packard";
    const Case cases[] = {
        {0, 'p', " L:"}, {0, 't', " L:"},       {1, 'p', type.data()},
        {1, 'T', " L:"}, {2, 'P', type.data()}, {2, 't', Question.data()},
    };
    for (const Case& c : cases) {
        encode::ManuscriptContent content = Hundred(false);
        content.outputPermission = c.permission;
        Load(content);
        PressKey(static_cast<uint8_t>(c.key));
        RunKeys();
        // Only the first 18 characters are compared, the length of the printer question's opening;
        // the shorter status text is compared whole.
        const std::string expected = std::string(c.bottomRow).substr(0, 18);
        EXPECT_EQ(RowText(25).substr(0, expected.size()), expected)
            << "permission " << int(c.permission) << ", key " << c.key;
    }
}

}  // namespace
}  // namespace quire::test
