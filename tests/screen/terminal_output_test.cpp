// The terminal backend's output without a terminal: terminfo strings with
// their padding left out, so that no "$<5>" ever reaches the screen.
#include <gtest/gtest.h>

#include <string>

#include "platform/terminal/frame.h"

namespace quire {
namespace {

TEST(TerminalOutput, PaddingIsLeftOutOfCapabilities) {
    struct Case {
        const char* capability;
        std::string sent;
    };
    const Case cases[] = {
        {"\x1b[H\x1b[J$<50>", "\x1b[H\x1b[J"},  // vt100's clear
        {"\x1b[K$<3>", "\x1b[K"},
        {"\x1b[m\x0f$<2>", "\x1b[m\x0f"},
        {"$<2*/>\x1bM", "\x1bM"},  // padding first, proportional and mandatory
        {"a$b$", "a$b$"},          // a dollar sign alone is a character
        {"x$<5", "x$<5"},          // an unterminated padding is kept as it stands
        {"", ""},
    };
    for (const Case& c : cases) {
        std::string out;
        terminal::AppendCapability(out, c.capability);
        EXPECT_EQ(out, c.sent) << c.capability;
    }
    std::string out = "kept";
    terminal::AppendCapability(out, nullptr);  // a capability the terminal lacks sends nothing
    EXPECT_EQ(out, "kept");
}

}  // namespace
}  // namespace quire
