// The search: its questions, the placing and marking of a hit on every kind of
// line, the range of a new, a local and a repeat search, the failure messages
// and the pause, and Esc during the scan.
#include "navigation/search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "manuscript/decode.h"
#include "output/output_scope.h"
#include "platform/headless/headless.h"
#include "screen/keyboard.h"
#include "screen/saved_windows.h"
#include "screen/video.h"
#include "tests/support/support.h"
#include "viewer/display.h"
#include "viewer/prompts.h"
#include "viewer/window.h"

namespace quire {
namespace {

using test::AttributeAt;
using test::CharAt;
using test::PressExtended;
using test::PressKey;
using test::RowText;

// The attribute by which MarksOn recognises a marked cell.
constexpr uint8_t Found = 0x30;

// Lines "line 1" to "line count", with some replaced.
encode::ManuscriptContent Lines(int count, const std::vector<std::pair<int, std::string>>& replaced = {}) {
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i) lines.push_back("line " + std::to_string(i));
    // Replacements are numbered from 1 like the manuscript's lines and must lie within 1 to count.
    for (const auto& [line, text] : replaced) lines[line - 1] = text;
    return test::TextManuscript(lines);
}

// Lines(30, replaced) in three titled sections: lines 1 to 10, 11 to 20 and 21 to 30.
encode::ManuscriptContent ThreeSections(const std::vector<std::pair<int, std::string>>& replaced = {}) {
    encode::ManuscriptContent content = Lines(30, replaced);
    // Each entry is the first line of a section, which then runs to the line before the next entry
    // or to the end of the manuscript.
    content.sectionLines = {1, 11, 21};
    content.sectionTitles = {"One", "Two", "Three"};
    return content;
}

void StartWith(const encode::ManuscriptContent& content) { test::FreshStart(test::BuildAreas(content)); }

// Scripts a new search: the text, Enter, and the answer to Global/Local.
void ScriptSearch(std::string_view text, uint8_t answer = keys::Enter) {
    // The keys are queued in the order the prompts read them: the text with its Enter, then one
    // key for the Global/Local question. Enter as that answer keeps the current choice.
    headless::AddKeys(text);
    PressKey(keys::Enter);
    PressKey(answer);
}

// Queues the answers before calling FindText, since a prompt that finds no key throws OutOfKeys.
void NewSearch(std::string_view text, uint8_t answer = keys::Enter) {
    ScriptSearch(text, answer);
    FindText();
}

void RepeatSearch() {
    // The flag is raised only around the call. Left on, it would make the next NewSearch repeat
    // the old search without asking its questions.
    Search.RepeatSearch = true;
    FindText();
    Search.RepeatSearch = false;
}

// The characters of the row's cells in FoundColour, and where they start.
struct Marks {
    // The marked characters are joined in column order, so a gap between them would not show in
    // the text. A first of 0 means that no cell is marked.
    std::string text;
    int first = 0;
};
Marks MarksOn(int row) {
    Marks marks;
    for (int column = 1; column <= 80; ++column) {
        if (AttributeAt(column, row) != Found) continue;
        if (marks.first == 0) marks.first = column;
        marks.text += static_cast<char>(CharAt(column, row));
    }
    return marks;
}

TEST(Search, AHitIsBroughtIntoTheWindowAndMarked) {
    struct Case {
        int hitLine, topLine, row;
    };
    const Case cases[] = {{1, 1, 2}, {5, 1, 6}, {11, 1, 12}, {12, 2, 12}, {300, 290, 12}, {400, 390, 12}};
    for (const Case& c : cases) {
        encode::ManuscriptContent content = Lines(400, {{c.hitLine, "xx NeedLe yy"}});
        content.leftMargin = 2;
        StartWith(content);
        NewSearch("needle");
        std::string where = "hit on line " + std::to_string(c.hitLine);
        EXPECT_EQ(Window.TopLine, c.topLine) << where;
        EXPECT_EQ(RowText(c.row).substr(0, 14), "  xx NeedLe yy") << where;
        Marks marks = MarksOn(c.row);
        EXPECT_EQ(marks.text, "NeedLe") << where;
        // The margin takes 2 columns and "xx " another 3, so the match begins in column 6.
        EXPECT_EQ(marks.first, 6) << where;
        // LastHit holds the line after the hit, which is where a repeat goes on.
        EXPECT_EQ(Search.LastHit, c.hitLine + 1) << where;
        EXPECT_EQ(Range.RangeFirst, 1) << where;
        EXPECT_EQ(Range.RangeLast, 400) << where;
        // Only the failure message pauses, so a search that finds something must not add to the
        // time.
        EXPECT_EQ(headless::PausedMilliseconds(), 0) << where;
        EXPECT_EQ(AttributeAt(1, 25), 0x70) << where << ": the status bar is back";
        EXPECT_TRUE(Search.RepeatOnEnter) << where;
    }
}

TEST(Search, MatchesAreCaseBlindForAToZOnly) {
    struct Case {
        std::string line, typed;
        bool found;
    };
    // The characters [ and { differ by 20h, just as a capital and its small letter do. Folding by
    // that bit alone would wrongly match a[b with A{B, which is why only A to Z may be folded.
    const Case cases[] = {
        {"The end", "the", true},
        {"THE END", "the", true},
        {"tHe", "THE", true},
        {"a{b", "A{B", true},
        {"a[b", "A{B", false},
        {"thee", "these", false},
        {"first second", "second", true},
    };
    for (const Case& c : cases) {
        StartWith(Lines(30, {{20, c.line}}));
        NewSearch(c.typed);
        EXPECT_EQ(Search.LastHit, c.found ? 21 : 0) << c.line << " / " << c.typed;
        EXPECT_EQ(Search.SearchPattern, UpperCaseText(c.typed)) << c.typed;
    }
}

TEST(Search, ACharacterAbove127OnlyMatchesItself) {
    // Such a character cannot be typed into the field; the pattern is set as a
    // new search would set it, and the search repeated.
    StartWith(Lines(30, {{10, "caf\x90"}, {20, "caf\x82"}}));
    Search.SearchText = "CAF\x82";
    Search.SearchPattern = "CAF\x82";
    Search.firstLine = 1;
    Search.lastLine = 30;
    RepeatSearch();
    EXPECT_EQ(Search.LastHit, 21);
}

TEST(Search, MarksFallWhereTheHitIsShown) {
    using encode::ImageRun;
    // Decoded, the runs read "#####needle". The double e is a single run of count 2, so the match
    // has to be found in the expanded text and not in the encoded bytes.
    const std::vector<ImageRun> runs = {{0x4F, '#', 5}, {0x1E, 'n', 1}, {0x1E, 'e', 2},
                                        {0x1E, 'd', 1}, {0x1E, 'l', 1}, {0x1E, 'e', 1}};
    const std::string image = encode::EncodeScreenImageLine(ScreenImageForm::Esc, runs);
    struct Case {
        std::string name;
        std::string line;  // a text line, or empty for the screen-image line
        int margin, columnOffset;
        std::string marked;
        int first;
    };
    // The first marked column is the margin plus the place in the shown text, less the column
    // offset. For the plain line that is 2 + 12 = 14, and 10 when shifted by 4. Hidden prefixes,
    // program marks and tildes take no column. The Tab line gives 1 + 8 + 4 + 1 = 14. A screen
    // image ignores the margin: five # cells put the match in column 6.
    const Case cases[] = {
        {"plain", "0123456789 needle", 2, 0, "needle", 14},
        {"screen-only", "-C-abcdefneedle", 0, 0, "needle", 7},
        {"program line", "[X:prog]run needle", 0, 0, "needle", 5},
        {"tab and phrase", "\tthe needle", 1, 0, "needle", 14},
        {"tilde takes no column", "ab~~needle", 0, 0, "needle", 3},
        {"shifted", "0123456789 needle", 2, 4, "needle", 10},
        {"shifted under the mark", "0123456789 needle", 2, 13, "eedle", 2},
        {"screen image", "", 3, 0, "needle", 6},
        {"screen image shifted", "", 3, 3, "needle", 3},
        {"up to column 80", std::string(74, '.') + "needle", 0, 0, "needle", 75},
        {"margin past column 80", "needle", 78, 0, "ne", 79},
    };
    for (const Case& c : cases) {
        encode::ManuscriptContent content = Lines(20, {{10, c.line}});
        if (c.line.empty()) content.lines[9] = image;
        content.leftMargin = static_cast<uint8_t>(c.margin);
        StartWith(content);
        // The shift is set before the search so that the hit is drawn and marked with it. At 13
        // the n would fall on column 1, which is left unmarked, and the marks begin with the e in
        // column 2.
        Window.ColumnOffset = static_cast<uint8_t>(c.columnOffset);
        NewSearch("NEEDLE");
        EXPECT_EQ(Search.LastHit, 11) << c.name;
        Marks marks = MarksOn(11);
        EXPECT_EQ(marks.text, c.marked) << c.name;
        EXPECT_EQ(marks.first, c.first) << c.name;
        // Decoding a screen-image line sets the flag. Left set, it could make later code treat an
        // ordinary line as an image.
        EXPECT_EQ(Decoder.ScreenImageFlag, ScreenImageForm::None) << c.name << ": cleared at the finish";
    }
}

TEST(Search, AHitInsideHiddenMarkupMarksOnlyColumnsOnTheScreen) {
    // "[X:needle]" is hidden; the hit's columns lie left of the text: 4 + 4 - 10
    // gives -2 to 3, of which columns 1 to 3 are marked.
    encode::ManuscriptContent content = Lines(20, {{10, "[X:needle]rest"}});
    content.leftMargin = 4;
    StartWith(content);
    NewSearch("needle");
    EXPECT_EQ(Search.LastHit, 11);
    for (int column = 1; column <= 3; ++column) EXPECT_EQ(AttributeAt(column, 11), Found) << column;
    // The match ends in column 3, so column 4, the last one of the margin, must keep the normal
    // colour.
    EXPECT_EQ(AttributeAt(4, 11), 0x07);
    EXPECT_EQ(RowText(11).substr(0, 8), "    rest");
}

TEST(Search, ProgramMarkWidthIsTheHiddenMarkup) {
    struct Case {
        std::string text;
        int width;
    };
    // The width counts from "[X" at the very start through the closing bracket, so "[X:prog]"
    // gives 8. Without a closing bracket it reaches past the end of the text: 5 characters give 6
    // and the bare "[X" gives 4. It never exceeds 255, even for an unclosed text of that length.
    const Case cases[] = {
        {"", 0},
        {"plain", 0},
        {"X[abc]", 0},
        {"[X:prog]rest", 8},
        {"[Xa:b]", 6},
        {"[X]rest", 3},  // the window hides "[X]" itself
        {"[X", 4},
        {"[Xabc", 6},
        {"[X" + std::string(253, 'a'), 255},
    };
    for (const Case& c : cases) EXPECT_EQ(ProgramMarkWidth(c.text), c.width) << c.text;
}

TEST(Search, PercentageRoundsHalvesAwayFromZero) {
    struct Case {
        int line, first, last, percent;
    };
    const Case cases[] = {{80, 1, 200, 40},   {160, 1, 200, 80},  {80, 1, 16800, 0}, {160, 1, 300, 53},
                          {100, 21, 180, 49}, {240, 1, 240, 100}, {1, 1, 1, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(SearchPercent(c.line, c.first, c.last), c.percent)
            << c.line << " of " << c.first << ".." << c.last;
    }
}

TEST(Search, TheQuestionShowsTheLastAnswer) {
    for (bool global : {true, false}) {
        StartWith(Lines(20));
        Search.SearchGlobal = global;
        headless::AddKeys("abc");
        PressKey(keys::Enter);
        // Only the text is answered, so FindText stops at the Global/Local question and leaves it
        // on the screen.
        EXPECT_THROW(FindText(), headless::OutOfKeys);
        // The question takes 29 characters, so the letter of the last answer is in column 30,
        // where the cursor is checked below.
        EXPECT_EQ(RowText(25).substr(0, 31),
                  std::string(" <G>lobal or <L>ocal search? ") + (global ? "G " : "L "));
        EXPECT_EQ(AttributeAt(1, 25), Colours.MessageColour);
        EXPECT_EQ(CursorColumn(), 30);
        EXPECT_EQ(CursorRow(), 25);
        EXPECT_TRUE(CursorIsVisible());
    }
}

TEST(Search, GlobalOrLocalAnswers) {
    struct Case {
        const char* name;
        std::vector<std::pair<uint8_t, bool>> keys;  // code, extended
        bool globalBefore, globalAfter;
    };
    // Extended keys need care because the second code of Home equals the letter G. A test of the
    // code alone would take Home as the answer Global.
    const Case cases[] = {
        {"Enter keeps global", {{keys::Enter, false}}, true, true},
        {"Enter keeps local", {{keys::Enter, false}}, false, false},
        {"g", {{'g', false}}, false, true},
        {"L", {{'L', false}}, true, false},
        {"x ignored, then l", {{'x', false}, {'l', false}}, true, false},
        {"Home (G's code) ignored, then Enter", {{keys::Home, true}, {keys::Enter, false}}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartWith(ThreeSections({{25, "needle"}}));
        Window.TopLine = 22;
        Search.SearchGlobal = c.globalBefore;
        headless::AddKeys("needle");
        PressKey(keys::Enter);
        for (auto [code, extended] : c.keys) headless::AddKey(code, extended);
        FindText();
        EXPECT_EQ(Search.SearchGlobal, c.globalAfter);
        EXPECT_EQ(Range.RangeFirst, c.globalAfter ? 1 : 21);
        EXPECT_EQ(Range.RangeLast, 30);
        EXPECT_EQ(Search.LastHit, 26);
        EXPECT_FALSE(CursorIsVisible());
    }
}

TEST(Search, EscAtTheTextPromptChangesNothing) {
    StartWith(Lines(30, {{5, "needle"}}));
    NewSearch("needle");
    // No search would set this range, so finding it unchanged proves that Esc leaves before the
    // range is worked out.
    Range = {3, 9};
    headless::AddKeys("other");
    PressKey(keys::Esc);
    FindText();
    EXPECT_EQ(Search.SearchText, "needle");
    EXPECT_EQ(Search.SearchPattern, "NEEDLE");
    // The first search had turned this on. Cancelling the text prompt turns it off, although the
    // old text and pattern are kept for later.
    EXPECT_FALSE(Search.RepeatOnEnter);
    EXPECT_EQ(Range.RangeFirst, 3);
    EXPECT_EQ(Range.RangeLast, 9);
    EXPECT_EQ(Search.LastHit, 6);
    EXPECT_EQ(headless::PendingKeys(), 0);
}

TEST(Search, EscAtTheGlobalQuestionKeepsTheTextForARepeat) {
    StartWith(ThreeSections({{5, "first"}, {25, "second"}}));
    Search.SearchGlobal = false;
    Window.TopLine = 22;
    CellAt(40, 10).character = 'Z';
    NewSearch("second", keys::Esc);
    EXPECT_EQ(Prompts.PromptKey, 27);
    EXPECT_EQ(Search.SearchPattern, "SECOND");
    EXPECT_TRUE(Search.RepeatOnEnter);
    EXPECT_FALSE(Search.SearchGlobal);
    EXPECT_EQ(Range.RangeFirst, 21);
    EXPECT_EQ(Range.RangeLast, 30);
    EXPECT_EQ(Window.TopLine, 22);
    EXPECT_EQ(CharAt(40, 10), 'Z') << "no scan, no redraw";
    EXPECT_EQ(headless::PausedMilliseconds(), 0);
    // The repeat that a plain Enter makes of it finds the new text.
    RepeatSearch();
    EXPECT_EQ(Search.LastHit, 26);
}

TEST(Search, LocalSearchStaysInTheSection) {
    StartWith(ThreeSections({{5, "needle"}, {25, "needle"}}));
    // The local range comes from the section that holds the top line. Here it is 11 to 20, between
    // the two needles, so the search must fail.
    Window.TopLine = 12;
    CellAt(40, 10).character = 'Z';
    NewSearch("needle", 'L');
    EXPECT_EQ(Range.RangeFirst, 11);
    EXPECT_EQ(Range.RangeLast, 20);
    EXPECT_EQ(Window.TopLine, 12) << "no hit: the window stays";
    EXPECT_EQ(CharAt(40, 10), 'Z') << "no hit: the page is not redrawn";
    // The failure message stays up for this long before the search returns.
    EXPECT_EQ(headless::PausedMilliseconds(), 1500);
    Window.TopLine = 21;
    NewSearch("needle", 'L');
    EXPECT_EQ(Search.LastHit, 26);
    EXPECT_EQ(Window.TopLine, 15);
    Window.TopLine = 12;
    NewSearch("needle", 'G');
    EXPECT_EQ(Search.LastHit, 6);
}

TEST(Search, RepeatGoesOnAfterTheLastHit) {
    StartWith(Lines(120, {{5, "a needle"}, {40, "needle"}, {100, "needles"}}));
    NewSearch("needle");
    EXPECT_EQ(Search.LastHit, 6);
    RepeatSearch();
    EXPECT_EQ(Search.LastHit, 41);
    EXPECT_EQ(Window.TopLine, 30);
    RepeatSearch();
    EXPECT_EQ(Search.LastHit, 101);
    EXPECT_EQ(headless::PausedMilliseconds(), 0);
    RepeatSearch();
    // A failed repeat leaves LastHit and the window alone. It does not wrap round to the first
    // hit, and a further repeat would start from the same place.
    EXPECT_EQ(Search.LastHit, 101);
    EXPECT_EQ(Window.TopLine, 90);
    EXPECT_EQ(headless::PausedMilliseconds(), 1500);
}

TEST(Search, RepeatAfterAHitOnTheLastLineFailsAtOnce) {
    StartWith(Lines(50, {{50, "needle"}}));
    NewSearch("needle");
    // LastHit may lie one past the end of the range. The repeat then starts at 51 with the range
    // ending at 50, so its loop does not run at all.
    EXPECT_EQ(Search.LastHit, 51);
    RepeatSearch();
    EXPECT_EQ(Search.SearchLine, 51) << "no line scanned";
    EXPECT_EQ(headless::PausedMilliseconds(), 1500);
}

TEST(Search, RepeatKeepsTheRangeOfTheSearchItRepeats) {
    StartWith(ThreeSections({{3, "needle"}, {8, "needle"}, {15, "needle"}}));
    NewSearch("needle", 'L');
    EXPECT_EQ(Search.LastHit, 4);
    Range = {11, 30};  // as an output command would leave it
    RepeatSearch();
    EXPECT_EQ(Search.LastHit, 9);
    // The search keeps its own first and last line and puts them back into Range, which other
    // commands share and may have changed in between.
    EXPECT_EQ(Range.RangeFirst, 1);
    EXPECT_EQ(Range.RangeLast, 10);
    RepeatSearch();
    EXPECT_EQ(Search.LastHit, 9) << "line 15 lies outside the local range";
    EXPECT_EQ(headless::PausedMilliseconds(), 1500);
}

TEST(Search, RepeatNeverStartsBeforeItsRange) {
    StartWith(ThreeSections({{5, "needle"}, {15, "other"}}));
    NewSearch("needle", 'G');
    Window.TopLine = 22;
    NewSearch("other", 'L');
    EXPECT_EQ(Search.LastHit, 6);
    RepeatSearch();
    EXPECT_EQ(Search.LastHit, 6) << "line 15 lies before the range 21..30";
    EXPECT_EQ(Window.TopLine, 22);
}

TEST(Search, FailureMessages) {
    struct Case {
        bool repeat, global;
        std::string message;
    };
    const Case cases[] = {
        {true, true, "- Repeat (global) search unsuccessful -"},
        {true, false, "- Repeat (local) search unsuccessful -"},
        {false, true, "- Global search unsuccessful -"},
        {false, false, "- Local search unsuccessful -"},
    };
    for (const Case& c : cases) {
        StartWith(Lines(10));
        // The message is chosen from these two flags alone, so they are set directly and no search
        // is run.
        Search.RepeatSearch = c.repeat;
        Search.SearchGlobal = c.global;
        ShowSearchFailure();
        // The message is centred, with an odd blank going to the right. The 39 characters of the
        // first one start at column 1 + 41 / 2 = 21.
        int column = 1 + (80 - static_cast<int>(c.message.size())) / 2;
        EXPECT_EQ(RowText(25).substr(column - 1, c.message.size()), c.message);
        EXPECT_EQ(AttributeAt(column, 25), 0x0E) << c.message;
    }
}

TEST(Search, AnEmptyTextScansTheRangeAndFails) {
    StartWith(Lines(100));
    // An empty pattern matches no line. The scan therefore runs to its end, leaves SearchLine one
    // past the last line and fails like any other search.
    NewSearch("");
    EXPECT_EQ(Search.SearchText, "");
    EXPECT_EQ(Search.SearchLine, 101);
    EXPECT_EQ(Window.TopLine, 1);
    EXPECT_EQ(headless::PausedMilliseconds(), 1500);
    EXPECT_TRUE(Search.RepeatOnEnter);
}

TEST(Search, EscTypedDuringTheScanStopsItAtThe80thLine) {
    struct Case {
        std::string name;
        std::vector<std::pair<uint8_t, bool>> typedAhead;  // code, extended
        bool stopped;
        int stoppedAt;
    };
    const Case cases[] = {
        {"Esc", {{keys::Esc, false}}, true, 80},
        {"a key, then Esc", {{'x', false}, {keys::Esc, false}}, true, 160},
        {"an extended key with Esc's code", {{keys::Esc, true}}, false, 0},
        {"other keys", {{'x', false}, {'y', false}}, false, 0},
    };
    for (const Case& c : cases) {
        StartWith(Lines(200));
        Window.TopLine = 7;
        CellAt(40, 10).character = 'Z';
        ScriptSearch("zzz");
        // These keys are queued after those of ScriptSearch, so the prompts read their own answers
        // first and the rest is left for the scan.
        for (auto [code, extended] : c.typedAhead) headless::AddKey(code, extended, true);
        FindText();
        EXPECT_EQ(headless::PendingKeys(), 0) << c.name << ": typed keys are read";
        EXPECT_EQ(Window.TopLine, 7) << c.name;
        // A stopped search shows no message and does not pause, but it draws the page again. A
        // failed one pauses and leaves the page as it was.
        if (c.stopped) {
            EXPECT_EQ(Search.SearchLine, c.stoppedAt) << c.name;
            EXPECT_EQ(headless::PausedMilliseconds(), 0) << c.name;
            EXPECT_NE(CharAt(40, 10), 'Z') << c.name << ": the page is redrawn";
        } else {
            EXPECT_EQ(Search.SearchLine, 201) << c.name;
            EXPECT_EQ(headless::PausedMilliseconds(), 1500) << c.name;
        }
    }
}

TEST(Search, ARepeatDoesNotLookAtTheKeyboardOnItsFirstLine) {
    StartWith(Lines(200, {{79, "needle"}}));
    NewSearch("needle");
    EXPECT_EQ(Search.LastHit, 80);
    // The Esc is queued only after the first search, so that search cannot read it.
    headless::AddKey(keys::Esc, false, true);
    RepeatSearch();
    EXPECT_EQ(Search.SearchLine, 160) << "line 80 is passed over, the Esc is seen at 160";
    EXPECT_EQ(headless::PausedMilliseconds(), 0);
}

}  // namespace
}  // namespace quire
