// The headless backend the other tests stand on: its display, its key script
// with typed-ahead keys, its console lines, its pauses and the end of program.
#include "platform/headless/headless.h"

#include <gtest/gtest.h>

#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/process.h"

namespace quire {
namespace {

// Sets up a scripted platform through the headless calls, drives it through the platform calls and
// reads the outcome back through headless. That state lives outside the tests, so each one starts
// with Reset, which drops what an earlier one left. Running out of keys and ending the program
// both surface as exceptions, which lets a test carry on after them.
TEST(Headless, TheDisplayHasTheSizeAndKindGivenToReset) {
    struct Case {
        int rows;
        bool colour;
    };
    const Case cases[] = {{25, true}, {50, false}, {43, true}};
    for (const Case& c : cases) {
        headless::Reset(c.rows, c.colour);
        EXPECT_FALSE(headless::DisplayOpen());
        std::string error;
        EXPECT_TRUE(platform::OpenDisplay(error)) << error;
        EXPECT_TRUE(headless::DisplayOpen());
        EXPECT_EQ(platform::DisplayRows(), c.rows);
        EXPECT_EQ(platform::DisplayHasColour(), c.colour);
        platform::CloseDisplay();
        EXPECT_FALSE(headless::DisplayOpen());
    }
}

TEST(Headless, KeysComeInScriptOrderAndOnlyTypedAheadOnesAreWaiting) {
    headless::Reset();
    headless::AddKeys("ab");
    // The second argument marks the key as extended, the third as typed ahead.
    headless::AddKey(0x51, true, true);
    EXPECT_EQ(headless::PendingKeys(), 3);
    // Three keys are pending, yet none counts as waiting, because the front one, a, was not typed
    // ahead. The answer turns true once b is taken and 0x51 comes to the front.
    EXPECT_FALSE(platform::KeyWaiting());
    EXPECT_EQ(platform::WaitForKey().code, 'a');
    EXPECT_FALSE(platform::KeyWaiting());
    const platform::KeyEvent b = platform::WaitForKey();
    EXPECT_EQ(b.code, 'b');
    EXPECT_FALSE(b.extended);
    EXPECT_TRUE(platform::KeyWaiting());
    const platform::KeyEvent pgDn = platform::WaitForKey();
    EXPECT_EQ(pgDn.code, 0x51);
    EXPECT_TRUE(pgDn.extended);
    EXPECT_FALSE(platform::KeyWaiting());
    EXPECT_THROW(platform::WaitForKey(), headless::OutOfKeys);
}

TEST(Headless, ResetForgetsKeysConsolePausesAndTheDisplay) {
    headless::Reset();
    headless::AddKeys("xyz");
    platform::WriteConsoleLine("Valid colours 0..18");
    platform::WriteConsoleLine("Executing NAME");
    platform::Pause(1500);
    platform::Pause(20);
    EXPECT_EQ(headless::ConsoleOutput(), "Valid colours 0..18\nExecuting NAME\n");
    EXPECT_EQ(headless::PausedMilliseconds(), 1520);
    headless::Reset();
    EXPECT_EQ(headless::PendingKeys(), 0);
    EXPECT_EQ(headless::ConsoleOutput(), "");
    EXPECT_EQ(headless::PausedMilliseconds(), 0);
}

TEST(Headless, EndProgramClosesTheDisplayAndThrowsTheExitCode) {
    headless::Reset();
    std::string error;
    ASSERT_TRUE(platform::OpenDisplay(error));
    try {
        platform::EndProgram(203);
        // FAIL leaves the test at once, so the display check at the end is reached only after
        // ProgramEnded was caught.
        FAIL() << "EndProgram returned";
    } catch (const headless::ProgramEnded& ended) {
        EXPECT_EQ(ended.exitCode, 203);
    }
    EXPECT_FALSE(headless::DisplayOpen());
}

TEST(Headless, PresentScreenRecordsTheCursorsVisibility) {
    headless::Reset();
    const platform::Cell cells[80] = {};
    // The two calls differ in the last argument alone, so the change in recorded visibility must
    // come from it.
    platform::PresentScreen(cells, 1, 1, 1, true);
    EXPECT_TRUE(headless::CursorVisible());
    platform::PresentScreen(cells, 1, 1, 1, false);
    EXPECT_FALSE(headless::CursorVisible());
}

}  // namespace
}  // namespace quire
