// Display set-up and colour schemes: the colour parameter, the author's and the
// monochrome schemes, Alt-C with MessageColour, and the rows taken from the display.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "manuscript/areas.h"
#include "program/startup.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "tests/viewer/viewer_fixture.h"
#include "viewer/display.h"

namespace quire::test {
namespace {

// Five attribute bytes, filled by position in the tables below, so the status bar's colour is the
// last value and not the first. Changing the field order would silently change what each expected
// row means.
struct Roles {
    uint8_t normal, highlight1, highlight2, highlight3, status;
};

// Takes a copy, so a later scheme change does not alter a value already read.
Roles CurrentRoles() {
    return {Colours.NormalColour, Colours.Highlight1Colour, Colours.Highlight2Colour, Colours.Highlight3Colour,
            Colours.StatusColour};
}

// Roles has no comparison of its own, so the tests compare this text, and a failure then shows
// both sets in hex. Scheme 5 on a colour display reads "0F 0E 0B 0A 4F": 14 characters, well
// within the buffer.
std::string Describe(const Roles& r) {
    char text[64];
    std::snprintf(text, sizeof text, "%02X %02X %02X %02X %02X", r.normal, r.highlight1, r.highlight2,
                  r.highlight3, r.status);
    return text;
}

// Ten lines whose author chose scheme 3 and gave scheme 1 colours of its own.
encode::ManuscriptContent SchemeManuscript(uint8_t schemeNumber) {
    encode::ManuscriptContent content = TextManuscript(NumberedLines(10));
    content.schemeNumber = schemeNumber;
    // These five replace the colours of scheme 1 only. Under another scheme number they must not
    // show, which is how the tests tell whether scheme 1 is in force.
    content.statusColour = 0x2F;
    content.normalColour = 0x17;
    content.highlight1Colour = 0x1E;
    content.highlight2Colour = 0x1A;
    content.highlight3Colour = 0x1B;
    return content;
}

using DisplayTest = ViewerTest;

TEST_F(DisplayTest, ColourParameterChoosesTheScheme) {
    struct Case {
        std::vector<std::string> parameters;
        bool colour;
        Roles expected;
    };
    // A leading $ means hexadecimal, so "$12" is 18 and gives the same colours as "18", while
    // "$0A" is 10. Leading spaces and a plus sign are accepted. The monochrome rows show that a
    // valid single parameter brings in the colour schemes even there, while none, two, or "0"
    // leave the monochrome set.
    const Case cases[] = {
        {{"5"}, true, {0x0F, 0x0E, 0x0B, 0x0A, 0x4F}},
        {{"18"}, true, {0xF0, 0xF1, 0xF4, 0xF2, 0x70}},
        {{"$0A"}, true, {0x1F, 0x1E, 0x1A, 0x1C, 0x90}},
        {{"$12"}, true, {0xF0, 0xF1, 0xF4, 0xF2, 0x70}},
        {{"0000005"}, true, {0x07, 0x0E, 0x0A, 0x0F, 0x70}},  // first six characters: 0
        {{"  +7"}, true, {0x0E, 0x0F, 0x0A, 0x0B, 0x1F}},
        {{"-0"}, true, {0x07, 0x0E, 0x0A, 0x0F, 0x70}},
        {{"1"}, true, {0x17, 0x1E, 0x1A, 0x1B, 0x2F}},         // the author's colours
        {{}, true, {0x07, 0x0E, 0x0F, 0x03, 0x80}},            // the header's scheme 3
        {{"5", "6"}, true, {0x07, 0x0E, 0x0F, 0x03, 0x80}},    // two parameters: ignored
        {{}, false, {0x07, 0x0E, 0x0E, 0x0E, 0x70}},           // monochrome scheme 0
        {{"5", "6"}, false, {0x07, 0x0E, 0x0E, 0x0E, 0x70}},
        {{"0"}, false, {0x07, 0x0E, 0x0E, 0x0E, 0x70}},
        {{"5"}, false, {0x0F, 0x0E, 0x0B, 0x0A, 0x4F}},        // a parameter counts there too
    };
    for (const Case& c : cases) {
        std::string label;
        for (const std::string& p : c.parameters) label += "[" + p + "]";
        Load(SchemeManuscript(3), 25, c.colour);
        std::vector<char*> argv{const_cast<char*>("quire")};
        // RunViewer takes writable char pointers and the case is const, hence the copy. It must
        // outlive the call and not be resized, because argv points into its strings.
        std::vector<std::string> words = c.parameters;
        for (std::string& w : words) argv.push_back(w.data());
        // No keys are scripted, so OutOfKeys is the expected end: the viewer accepted the
        // parameters, drew its first screen and then asked for a key.
        EXPECT_THROW(RunViewer(static_cast<int>(argv.size()), argv.data()), headless::OutOfKeys) << label;
        EXPECT_EQ(Describe(CurrentRoles()), Describe(c.expected)) << label << " colour=" << c.colour;
        // The parameter changes the colours in use but leaves the number from the manuscript's
        // header alone.
        EXPECT_EQ(SchemeNumber(), 3) << label;
        // Row 2 is the first row of the page and row 1 the title bar, so these two cells show that
        // the roles reached the screen and not just the Colours fields.
        EXPECT_EQ(AttributeAt(1, 2), c.expected.normal) << label;
        EXPECT_EQ(AttributeAt(1, 1), c.expected.status) << label;
        EXPECT_EQ(headless::ConsoleOutput(), "") << label;
    }
}

// Runs the program on the parameters; its exit code, and what it wrote to
// standard error into errors.
int RunProgramForErrors(std::initializer_list<std::string> parameters, std::string& errors) {
    // The capture has to start before the run and be collected after it, so the exit code waits in
    // a local.
    testing::internal::CaptureStderr();
    const int exitCode = RunProgram(parameters);
    errors = testing::internal::GetCapturedStderr();
    return exitCode;
}

TEST_F(DisplayTest, BadColourParameterEndsWithTheValidRangeOnStandardErrorAndExitCode2) {
    // The values lie around the edges of the range and of the syntax: "19" and "$13" are both one
    // past the last scheme, "256" would become 0 if it were cut to a byte, and "7 " fails because
    // trailing spaces, unlike leading ones, are refused.
    for (const char* parameter : {"19", "42", "-1", "256", "x", "$13", "7 ", "$", "", "5x", "+", "$G"}) {
        Load(SchemeManuscript(3));
        std::string errors;
        // An exit code comes back instead of OutOfKeys, so the program ended before it asked for a
        // key.
        EXPECT_EQ(RunProgramForErrors({parameter}, errors), 2) << "[" << parameter << "]";
        EXPECT_EQ(errors, "\nValid colours 0..18\n") << "[" << parameter << "]";
        EXPECT_EQ(headless::ConsoleOutput(), "") << "[" << parameter << "]: nothing on standard output";
        EXPECT_FALSE(headless::DisplayOpen()) << "[" << parameter << "]";
    }
}

TEST_F(DisplayTest, HelpAndVersionNeedNoDisplay) {
    struct Case {
        const char* parameter;
        const char* begins;
    };
    // Only the beginning of the output is compared, so the rest of the help text and the minor
    // version can change without breaking the test.
    for (const Case& c : {Case{"--help", "Usage: quire [SCHEME]\n"}, Case{"-h", "Usage: quire [SCHEME]\n"},
                          Case{"--version", "quire 1."}, Case{"-V", "quire 1."}}) {
        Load(SchemeManuscript(3));
        EXPECT_EQ(RunProgram({c.parameter}), 0) << c.parameter;
        EXPECT_TRUE(headless::ConsoleOutput().starts_with(c.begins)) << c.parameter << "\n"
                                                                     << headless::ConsoleOutput();
        EXPECT_EQ(headless::ConsoleOutput().find("Valid colours"), std::string::npos) << c.parameter;
        EXPECT_EQ(RowText(1), std::string(80, ' ')) << c.parameter << ": nothing drawn";
    }
    // Not alone, or spelt otherwise, they are no options: two parameters are
    // ignored, one is a bad colour scheme.
    Load(SchemeManuscript(3));
    // OutOfKeys shows that the viewer started normally with the two parameters ignored.
    EXPECT_THROW(RunProgram({"--help", "--version"}), headless::OutOfKeys);
    EXPECT_EQ(headless::ConsoleOutput(), "");
    Load(SchemeManuscript(3));
    std::string errors;
    // Option names are case-sensitive: "--HELP" is read as a colour scheme and refused like any
    // other bad one.
    EXPECT_EQ(RunProgramForErrors({"--HELP"}, errors), 2);
    EXPECT_EQ(errors, "\nValid colours 0..18\n");
}

TEST_F(DisplayTest, AltCStepsTheSchemeAndMessageColourFollowsTheAuthorsNumber) {
    Load(SchemeManuscript(1));
    // The colours come from scheme 9, but the scheme number stays the header's 1. That is why the
    // first Alt-C below leads to 2 and not to 10.
    RunKeys({"9"});
    EXPECT_EQ(Describe(CurrentRoles()), Describe({0x03, 0x0F, 0x02, 0x04, 0x30}));
    EXPECT_EQ(Colours.MessageColour, 0x1F);

    struct Step {
        uint8_t scheme;  // SchemeNumber after the key
        Roles roles;
        uint8_t message;
    };
    // One full round from scheme 1: up to 18, then 0, then 1 again, where the author's own colours
    // return. The steps share one running state, so their order matters. Only schemes 4 and 7 give
    // the message colour 0x0F.
    const Step steps[] = {
        {2, {0x07, 0x0C, 0x0E, 0x0A, 0x40}, 0x1F}, {3, {0x07, 0x0E, 0x0F, 0x03, 0x80}, 0x1F},
        {4, {0x07, 0x0F, 0x0E, 0x03, 0x1E}, 0x0F}, {5, {0x0F, 0x0E, 0x0B, 0x0A, 0x4F}, 0x1F},
        {6, {0x02, 0x03, 0x0E, 0x0F, 0x80}, 0x1F}, {7, {0x0E, 0x0F, 0x0A, 0x0B, 0x1F}, 0x0F},
        {8, {0x03, 0x0F, 0x0E, 0x04, 0x90}, 0x1F}, {9, {0x03, 0x0F, 0x02, 0x04, 0x30}, 0x1F},
        {10, {0x1F, 0x1E, 0x1A, 0x1C, 0x90}, 0x1F}, {11, {0x1F, 0x1E, 0x1A, 0x13, 0x70}, 0x1F},
        {12, {0x1F, 0x1E, 0x1A, 0x1B, 0x30}, 0x1F}, {13, {0x1E, 0x1F, 0x1B, 0x17, 0x70}, 0x1F},
        {14, {0x1A, 0x1F, 0x1E, 0x1B, 0x90}, 0x1F}, {15, {0x9F, 0x9E, 0x9A, 0x9B, 0x70}, 0x1F},
        {16, {0x5E, 0x5F, 0x5A, 0x5B, 0x40}, 0x1F}, {17, {0x8F, 0x8E, 0x8A, 0x8B, 0x70}, 0x1F},
        {18, {0xF0, 0xF1, 0xF4, 0xF2, 0x70}, 0x1F}, {0, {0x07, 0x0E, 0x0A, 0x0F, 0x70}, 0x1F},
        {1, {0x17, 0x1E, 0x1A, 0x1B, 0x2F}, 0x1F},
    };
    for (const Step& step : steps) {
        PressExtended(keys::AltC);
        // Calling the loop directly continues from the current state, whereas a new run would
        // start again from the header's scheme. It handles the one scripted key and throws when it
        // asks for the next.
        EXPECT_THROW(CommandLoop(), headless::OutOfKeys);
        EXPECT_EQ(SchemeNumber(), step.scheme);
        EXPECT_EQ(Describe(CurrentRoles()), Describe(step.roles)) << "scheme " << int(step.scheme);
        EXPECT_EQ(Colours.MessageColour, step.message) << "scheme " << int(step.scheme);
        // Both bars and the page are drawn in the new colours at once.
        EXPECT_EQ(AttributeAt(1, 1), step.roles.status) << "scheme " << int(step.scheme);
        // Column 80 of row 25 is the far end of the bottom bar, and of row 24 the last cell of the
        // page, so a partial redraw would be noticed.
        EXPECT_EQ(AttributeAt(80, 25), step.roles.status) << "scheme " << int(step.scheme);
        EXPECT_EQ(AttributeAt(1, 2), step.roles.normal) << "scheme " << int(step.scheme);
        EXPECT_EQ(AttributeAt(80, 24), step.roles.normal) << "scheme " << int(step.scheme);
    }
}

TEST_F(DisplayTest, AltCDoesNothingOnAMonochromeDisplay) {
    // On a colour display the key would step from 4 to 5; here both the number and the monochrome
    // colours must stay.
    Load(SchemeManuscript(4), 25, false);
    PressExtended(keys::AltC);
    RunKeys();
    EXPECT_EQ(SchemeNumber(), 4);
    EXPECT_EQ(Describe(CurrentRoles()), Describe({0x07, 0x0E, 0x0E, 0x0E, 0x70}));
    EXPECT_EQ(Colours.MessageColour, 0x0F);
    EXPECT_EQ(Colours.FoundColour, 0x70);
}

TEST_F(DisplayTest, StartUpColoursOfMessagesAndHits) {
    struct Case {
        uint8_t scheme;
        bool colour;
        uint8_t message, found;
        int adapterClass;
    };
    // With colour, the message colour depends on the scheme (0x0F for 4 and 7) and hits are 0x30.
    // Without colour both are fixed, 0x0F and 0x70, whatever the header's scheme.
    const Case cases[] = {
        {0, true, 0x1F, 0x30, 3}, {4, true, 0x0F, 0x30, 3}, {7, true, 0x0F, 0x30, 3},
        {18, true, 0x1F, 0x30, 3}, {0, false, 0x0F, 0x70, 1}, {5, false, 0x0F, 0x70, 1},
    };
    for (const Case& c : cases) {
        Load(SchemeManuscript(c.scheme), 25, c.colour);
        RunKeys();
        EXPECT_EQ(Colours.MessageColour, c.message) << "scheme " << int(c.scheme) << " colour " << c.colour;
        EXPECT_EQ(Colours.FoundColour, c.found) << "scheme " << int(c.scheme) << " colour " << c.colour;
        EXPECT_EQ(Display.AdapterClass, c.adapterClass) << "colour " << c.colour;
    }
}

TEST_F(DisplayTest, ScreenRowsAreTheDisplaysRows) {
    for (int rows : {24, 25, 43, 50, 60}) {
        // A hundred lines overfill even the 60-row screen, so the last page row always holds text.
        Load(TextManuscript(NumberedLines(100)), rows);
        RunKeys();
        EXPECT_EQ(Video.ScreenRows, rows);
        EXPECT_EQ(RowText(rows - 1), Row({{1, "Line " + std::to_string(rows - 2)}})) << rows << " rows";
        EXPECT_EQ(RowText(rows).substr(0, 4), " L: ") << rows << " rows";
        EXPECT_EQ(AttributeAt(1, rows), Colours.StatusColour) << rows << " rows";
    }
}

}  // namespace
}  // namespace quire::test
