// The screen follows the display's size: after a resize in any view (reading,
// a prompt or question, the Info box, the help screen, the section menu and its
// Quit box) the screen equals that of a fresh start at the new size brought to
// the same state, and the keys after it act at the new size.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "tests/viewer/viewer_fixture.h"

namespace quire::test {
namespace {

// A hundred numbered lines, no section menu; the Info box has two lines.
encode::ManuscriptContent Reading() {
    encode::ManuscriptContent content = TextManuscript(NumberedLines(100));
    content.title = "Resize";
    content.infoLines = {"About this text", "Second line"};
    return content;
}

// The same lines in three sections, so the section menu opens at start.
encode::ManuscriptContent ThreeSections() {
    encode::ManuscriptContent content = Reading();
    content.menuHeadings = {"Heading"};
    content.sectionTitles = {"First", "Second", "Third"};
    content.sectionLines = {1, 40, 80};
    return content;
}

// Scripted plain keys, one for each character.
void Keys(std::string_view plain) { headless::AddKeys(plain); }

struct ResizeCase {
    std::string name;
    std::function<encode::ManuscriptContent()> content;
    int fromRows;
    std::function<void()> before;  // keys that reach the state, whatever the size
    int toRows;
    std::function<void()> after;  // keys after the resize
    bool helpFile = true;         // a HELP.DOC to find
    bool typedAhead = false;      // the resize comes while the viewer works
};

class ResizeTest : public ViewerTest {
  protected:
    // The screen once the program has run out of keys: started on rows rows,
    // the keys of script added.
    ScreenPicture ScreenAfter(const encode::ManuscriptContent& content, int rows,
                              const std::function<void()>& script) {
        Load(content, rows);
        script();
        RunKeys();
        return TakeScreenPicture();
    }

    // A help file of 60 lines, more than any of these screens shows.
    void PutLongHelpFile() {
        std::ofstream help(directory_ / "HELP.DOC", std::ios::binary);
        for (int n = 1; n <= 60; ++n) help << "Key " << n << ": what it does\r\n";
    }
};

TEST_F(ResizeTest, EveryViewIsDrawnAsAFreshStartAtTheNewSize) {
    const auto none = [] {};
    const std::vector<ResizeCase> cases = {
        {"reading, grown", Reading, 25,
         [] {
             PressExtended(keys::Down);
             PressExtended(keys::Down);
         },
         40, none},
        {"reading, shrunk", Reading, 40, [] { Keys("   "); }, 24, none},
        {"reading, then a page at the new size", Reading, 25, [] { Keys("  "); }, 50,
         [] { PressExtended(keys::PgDn); }},
        {"quit question", Reading, 25, [] { PressKey(keys::Esc); }, 43, none},
        {"prompt with its field and cursor", Reading, 25,
         [] {
             Keys("Fab");
             PressExtended(keys::Left);
         },
         30, [] { Keys("c"); }},
        {"prompt: the first key still replaces the text", Reading, 25,
         [] {
             Keys("FLine 9\r\r");
             PressExtended(keys::Home);
             Keys("F");
         },
         24, [] { Keys("x"); }},
        {"Global/Local question", Reading, 25, [] { Keys("FLine 9\r"); }, 24, none},
        {"Enter still repeats the search", Reading, 25, [] { Keys("FLine 5\r\r"); }, 30, [] { Keys("\r"); }},
        {"search that fails, resized while it scans", Reading, 25, [] { Keys("Fnowhere\r\r"); }, 40, none,
         true, true},
        {"message", Reading, 25, [] { Keys("H"); }, 26, none, false},
        {"Info box", Reading, 25, [] { Keys("   I"); }, 50, none},
        {"Info box closed after the resize", Reading, 25, [] { Keys("   I"); }, 24, [] { Keys("x"); }},
        {"help screen, grown", Reading, 25, [] { Keys("H"); }, 50, none},
        {"help screen, shrunk", Reading, 50, [] { Keys("H"); }, 24, none},
        {"help screen closed after the resize", Reading, 25, [] { Keys("H"); }, 30, [] { Keys("q"); }},
        {"section menu", ThreeSections, 25, [] { PressExtended(keys::Down); }, 24,
         [] { PressExtended(keys::Down); }},
        {"section menu, then a title chosen", ThreeSections, 50, [] { PressExtended(keys::Down); }, 25,
         [] { Keys("\r"); }},
        {"Quit box of the section menu", ThreeSections, 25, [] { PressKey(keys::Esc); }, 50, none},
        {"Quit box cancelled after the resize", ThreeSections, 25, [] { PressKey(keys::Esc); }, 24,
         [] { Keys("N"); }},
    };
    for (const ResizeCase& c : cases) {
        std::filesystem::remove(directory_ / "HELP.DOC");
        if (c.helpFile) PutLongHelpFile();
        const ScreenPicture resized = ScreenAfter(c.content(), c.fromRows, [&] {
            c.before();
            headless::AddResize(c.toRows, c.typedAhead);
            c.after();
        });
        const ScreenPicture fresh = ScreenAfter(c.content(), c.toRows, [&] {
            c.before();
            c.after();
        });
        EXPECT_TRUE(SameScreen(fresh, resized)) << c.name;
    }
}

TEST_F(ResizeTest, SizesOutsideTheGridsRangeAreKeptWithinIt) {
    struct Case {
        int displayRows, screenRows;
    };
    for (const Case c : {Case{20, 24}, Case{300, 255}, Case{255, 255}}) {
        Load(Reading());
        headless::AddResize(c.displayRows);
        RunKeys();
        EXPECT_EQ(Video.ScreenRows, c.screenRows) << "display rows " << c.displayRows;
        EXPECT_EQ(RowText(c.screenRows).substr(0, 4), " L: ") << "display rows " << c.displayRows;
    }
}

}  // namespace
}  // namespace quire::test
