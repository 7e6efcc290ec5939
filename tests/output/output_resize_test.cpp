// The output commands follow the display's size: after a resize at any of
// their questions, or while a job runs, the screen equals that of a fresh
// start at the new size brought to the same state.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "tests/output/output_fixture.h"

namespace quire::test {
namespace {

class OutputResizeTest : public OutputTest {
  protected:
    // The screen once the program has run out of keys: started on rows rows,
    // with no earlier file but old.txt, the keys of script added.
    ScreenPicture ScreenAfter(int rows, const std::function<void()>& script) {
        encode::ManuscriptContent content = TextManuscript(NumberedLines(100));
        content.outputPermission = 2;
        Load(content, rows);
        std::filesystem::remove(directory_ / "new.txt");
        PutFile(directory_ / "old.txt", "earlier");
        script();
        RunKeys();
        return TakeScreenPicture();
    }
};

TEST_F(OutputResizeTest, QuestionsAndJobsAreDrawnAsAFreshStartAtTheNewSize) {
    struct Case {
        const char* name;
        std::string before;  // plain keys that reach the state
        int toRows;
        bool typedAhead;  // the resize comes while the job runs
        std::string after = "";
    };
    const Case cases[] = {
        {"scope question", "t", 40, false},
        {"printer type question", "p", 30, false, "h"},
        {"page-length prompt", "p\rw", 24, false, "1"},
        {"pause question", "p\rw13\r", 43, false},
        {"continue question", "p\rw13\ry\r", 30, false, "y"},
        {"overwrite question", "twold.txt\r", 50, false},
        {"printing, resized while it runs", "p\rw\r\r\r", 40, true},
        {"sending, resized while it writes", "twnew.txt\r", 30, true},
    };
    for (const Case& c : cases) {
        const ScreenPicture resized = ScreenAfter(25, [&] {
            headless::AddKeys(c.before);
            headless::AddResize(c.toRows, c.typedAhead);
            headless::AddKeys(c.after);
        });
        const ScreenPicture fresh = ScreenAfter(c.toRows, [&] {
            headless::AddKeys(c.before);
            headless::AddKeys(c.after);
        });
        EXPECT_TRUE(SameScreen(fresh, resized)) << c.name;
    }
}

}  // namespace
}  // namespace quire::test
