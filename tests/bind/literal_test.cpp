// Outside text written through the literal line writer comes out of the bound
// manuscript exactly as it went in: nothing in it is markup, a page mark or a
// program line, and the lines a text line cannot show become picture rows.
#include "tools/quire-bind/literal.h"

#include <gtest/gtest.h>

#include "launcher/program_lines.h"
#include "tests/bind/binder.h"

namespace quire::test {
namespace {

// The cells of a line as the screen shows them: a picture's runs spelled out,
// or a text line's characters.
std::string Shown(uint16_t n, bool picture) {
    if (!picture) return Line(n);
    std::string cells;
    for (const PictureRun& run : PictureRuns(n)) cells.append(run.count, static_cast<char>(run.character));
    return cells;
}

TEST(BindLiteral, EveryLineShowsAsWrittenAndNothingInItIsMarkup) {
    const struct {
        std::string text, shown;  // shown: the code page 437 line, Tabs at their stops
        bool picture;
    } cases[] = {
        {"Regex a{1}b and x{2}y{/2} z.", "Regex a{1}b and x{2}y{/2} z.", false},
        {"{#65} {=1F} {*3}", "{#65} {=1F} {*3}", false},
        {"@section Not a directive", "@section Not a directive", false},
        {"caf\xC3\xA9\tnext",
         "caf\x82"
         "    next",
         false},
        {"Edit ~/.bashrc", "Edit ~/.bashrc", true},
        {"ab\t~\t{1}", "ab      ~       {1}", true},
        {"[X:true]Press X", "[X:true]Press X", true},
        {"-C-not screen only", "-C-not screen only", true},
        {"@a ~ with an at", "@a ~ with an at", true},
        {"a heart \xE2\x99\xA5 here", "a heart \x03 here", true},
        {"\xE2\x86\x90 back", "\x1B back", true},
        {"on \xE2\x86\x90 back", "on \x1B back", false},
        {"", "", false},
    };
    std::string source;
    for (const auto& c : cases) bind::AppendLiteralLine(source, c.text);
    const BoundAreas bound = BindSource(source);
    ASSERT_EQ(bound.run.exitCode, 0) << bound.run.err;
    ASSERT_EQ(LineCount(), std::size(cases));
    uint16_t n = 1;
    for (const auto& c : cases) {
        Line(n);
        EXPECT_EQ(Decoder.ScreenImageFlag != ScreenImageForm::None, c.picture) << c.text;
        EXPECT_EQ(Shown(n, c.picture), c.shown) << "line " << n << ": " << c.text;
        EXPECT_FALSE(IsProgramLine(n)) << c.text;
        ++n;
    }
}

TEST(BindLiteral, APlainTextShowsEveryLineAsWrittenAndItsLettersInLatin) {
    const std::string longLine = std::string(200, 'a') + " " + std::string(99, 'b');
    const struct {
        std::string text;
        std::vector<std::string> shown;  // the lines it becomes, in code page 437
        bool picture;
    } cases[] = {
        {"Edit ~/.bashrc", {"Edit ~/.bashrc"}, true},
        {"Regex a{1}b and x{2}y{/2} z.", {"Regex a{1}b and x{2}y{/2} z."}, false},
        {"[X:true]Press X", {"[X:true]Press X"}, true},
        {"-C-at a line start", {"-C-at a line start"}, true},
        {"\xEF\xBC\xBBX:true]", {"[X:true]"}, true},  // a fullwidth bracket becomes "[" in Latin
        {longLine, {std::string(200, 'a'), std::string(99, 'b')}, false},
        {"\xC5\xBDlu\xC5\xA5ou\xC4\x8Dk\xC3\xBD k\xC5\xAF\xC5\x88, \xC5\x81\xC3\xB3\x64\xC5\xBA, "
         "\xC3\x98rsted, "
         "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0",
         {"Zlutoucky kun, L\xA2"
          "dz, Orsted, Moskva"},
         false},
        {"caf\xC3\xA9 \xC3\xBC \xC3\xB1 \xC3\x9F "
         "\xCE\xB1\xCE\x93\xCF\x80\xCE\xA3\xCF\x83\xCF\x84\xCE\xA6\xCE\x98\xCE\xA9\xCE\xB4",
         {"caf\x82 \x81 \xA4 \xE1 \xE0\xE2\xE3\xE4\xE5\xE7\xE8\xE9\xEA\xEB"},
         false},
        {"\xE2\x9C\x93 done \xF0\x9F\x98\x80 \xE2\x80\x94 \xE2\x80\x9Cquoted\xE2\x80\x9D",
         {"? done ? - \"quoted\""},
         false},
        {"\xCB\x9C small tilde", {"? small tilde"}, false},
        // An accent written as a combining mark joins its letter; a combining
        // mark no letter takes, and a direction mark, show nothing; a C1
        // control has no form.
        {"cafe\xCC\x81 n\xCC\x83 q\xCC\x81 \xE2\x80\x8Eleft \xC2\x85", {"caf\x82 \xA4 q left ?"}, false},
    };
    std::string text;
    for (const auto& c : cases) text += c.text + "\r\n";
    ScratchDirectory dir;
    WriteFile(dir / "notes.txt", text);
    const BinderRun run = RunBinder({dir / "notes.txt", "--emit-areas", dir / "areas"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string areas = ReadFile(dir / "areas");
    UseManuscript(reinterpret_cast<const uint8_t*>(areas.data()));
    EXPECT_NE(run.err.find("read as plain text"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("1 wrap of lines longer than 255 columns"), std::string::npos) << run.err;
    for (const char* kind : {"\xC5\xBD \xE2\x86\x92 Z: 1\n", "\xD0\x9C \xE2\x86\x92 M: 1\n",
                             "\xC3\x98 \xE2\x86\x92 O: 1\n", "\xE2\x80\x94 \xE2\x86\x92 -: 1\n"})
        EXPECT_NE(run.err.find(kind), std::string::npos) << kind << run.err;
    EXPECT_NE(run.err.find("shown as \"?\":\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("\xF0\x9F\x98\x80 \xE2\x86\x92 ?: 1"), std::string::npos) << run.err;
    uint16_t n = 1;
    for (const auto& c : cases) {
        for (const std::string& shown : c.shown) {
            Line(n);
            EXPECT_EQ(Decoder.ScreenImageFlag != ScreenImageForm::None, c.picture) << c.text;
            EXPECT_EQ(Shown(n, c.picture), shown) << "line " << n << ": " << c.text;
            EXPECT_FALSE(IsProgramLine(n)) << c.text;
            ++n;
        }
    }
    EXPECT_EQ(LineCount(), n - 1);
}

}  // namespace
}  // namespace quire::test
