// Outside text written through the literal line writer comes out of the bound
// manuscript exactly as it went in: nothing in it is markup, a page mark or a
// program line, and the lines a text line cannot show become picture rows.
#include <gtest/gtest.h>

#include "launcher/program_lines.h"
#include "tests/bind/binder.h"
#include "tools/quire-bind/literal.h"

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
        {"caf\xC3\xA9\tnext", "caf\x82" "    next", false},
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

}  // namespace
}  // namespace quire::test
