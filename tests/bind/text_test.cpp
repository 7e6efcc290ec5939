// The texts people really have: Tabs to the next tab stop as the reader sees
// the line (or kept with --keep-tabs), every character without a code page 437
// form reported with its place, typographic characters folded with --fold,
// and the source read from standard input.
#include <gtest/gtest.h>

#include "tests/bind/binder.h"

namespace quire::test {
namespace {

// Line n of the current areas as stored (bind without compression for the bytes as bound).
std::string StoredLine(uint16_t n) {
    // ChunkByte takes a position but no chunk, so line n's chunk has to be selected before the
    // bytes are read.
    SelectChunk(n);
    std::string bytes;
    // The carriage return ends the stored line and is left out of the result. The bytes are taken
    // raw, so a packed phrase counts as the one byte it is stored in, where Line gives the text it
    // stands for.
    for (size_t p = LineStart(n); ChunkByte(p) != CarriageReturn; ++p)
        bytes += static_cast<char>(ChunkByte(p));
    return bytes;
}

// count blanks.
std::string Blanks(size_t count) { return std::string(count, ' '); }

// Each case is bound without compression, so that the blanks put in for a Tab can be counted in
// the stored bytes. After abcde, five columns wide, the stop at 8 is three blanks away; abcdefgh
// stands on a stop already and gets a full eight; in a, Tab, Tab, b the first Tab gives 7 and the
// second 8, together 15.
TEST(BindText, ATabMovesToTheNextMultipleOfEightColumnsAsTheReaderSeesTheLine) {
    // Bytes that the reader does not see as columns must not move the stop: {1}ab{/1} is stored as
    // four bytes but is two columns wide, so six blanks follow. The literal is split after \x06
    // because a hex escape would otherwise take the a and b as further digits. -Ca has no closing
    // dash, so its three characters all count and five blanks follow.
    const struct {
        std::string source, stored;
    } cases[] = {
        {"\tx", Blanks(8) + "x"},
        {"abcde\tx", "abcde" + Blanks(3) + "x"},
        {"abcdefg\tx", "abcdefg" + Blanks(1) + "x"},
        {"abcdefgh\tx", "abcdefgh" + Blanks(8) + "x"},
        {"a\t\tb", "a" + Blanks(15) + "b"},
        {"{1}ab{/1}\tx",
         "\x06"
         "ab\x05" +
             Blanks(6) + "x"},
        {"\xC3\xA9t\xC3\xA9\tx", "\x82t\x82" + Blanks(5) + "x"},  // é: two bytes, one column
        {"a~b\tc", "a~b" + Blanks(6) + "c"},                      // the page mark takes no column
        {"a\fb\tc", "a\fb" + Blanks(5) + "c"},                    // the form feed takes one
        {"-C-ab\tx", "-C-ab" + Blanks(6) + "x"},                  // a hidden prefix takes none
        {"[X:echo hi]ab\tx", "[X:echo hi]ab" + Blanks(6) + "x"},
        {"[X:echo\thi]ab\tx", "[X:echo\thi]ab" + Blanks(6) + "x"},  // inside the hidden part a Tab is kept
        {"-Ca\tb", "-Ca" + Blanks(5) + "b"},
        {"{#9}a\tb", "\ta" + Blanks(7) + "b"},  // by number: the viewer's 8-column Tab
    };
    for (const auto& c : cases) {
        const BoundAreas bound = BindSource("@compression off\n" + c.source + "\n");
        ASSERT_EQ(bound.run.exitCode, 0) << c.source << "\n" << bound.run.err;
        EXPECT_EQ(StoredLine(1), c.stored) << c.source;
    }

    // With compression left on, two Tabs make 16 blanks, stored as four phrase bytes; with the x
    // that is the 5 bytes expected below. Line gives the same text unpacked.
    const BoundAreas packed = BindSource("\t\tx\n");
    ASSERT_EQ(packed.run.exitCode, 0) << packed.run.err;
    EXPECT_EQ(Line(1), Blanks(16) + "x");
    EXPECT_EQ(StoredLine(1).size(), 5u) << "the blanks are packed as phrases of four";
}

TEST(BindText, KeptTabsStayTheViewersTabs) {
    const std::string lines = "ab\tx\n\ty{1}\t{/1}\n";
    // The option and the directive must have the same effect. The directive comes after the lines
    // here, so it has to hold for text already read.
    for (const auto& [options, source] :
         {std::pair<std::vector<std::string>, std::string>{{"--keep-tabs"}, "@compression off\n" + lines},
          {{}, "@compression off\n" + lines + "@keep-tabs\n"}}) {
        const BoundAreas bound = BindSource(source, options);
        ASSERT_EQ(bound.run.exitCode, 0) << source << "\n" << bound.run.err;
        EXPECT_EQ(StoredLine(1), "ab\tx") << source;
        // The highlight marks become 06h and 05h, and the Tab between them stays a single byte.
        EXPECT_EQ(StoredLine(2), "\ty\x06\t\x05") << source;
        // Without the directive in the dump, binding the dumped source again would turn its Tabs
        // into blanks.
        EXPECT_NE(DumpAreas(bound.areas).out.find("@keep-tabs\n"), std::string::npos)
            << "the dump keeps them as Tabs";
    }
    // The second directive is both a repeat and has an argument; the repeat is what must be
    // reported, at the directive's own column 1.
    const BoundAreas twice = BindSource("@keep-tabs\n@keep-tabs x\nx\n");
    EXPECT_EQ(twice.run.exitCode, 1);
    EXPECT_NE(twice.run.err.find("source.txt:2:1: @keep-tabs is given a second time"), std::string::npos)
        << twice.run.err;
    // The column is that of the argument: "@fold " takes columns 1 to 6, so please starts at 7.
    const BoundAreas argument = BindSource("@fold please\nx\n");
    EXPECT_NE(argument.run.err.find("source.txt:1:7: @fold takes no argument"), std::string::npos)
        << argument.run.err;
}

TEST(BindText, EveryCharacterWithoutACodePage437FormIsReportedWithItsPlace) {
    const BoundAreas bound = BindSource(
        "fine\n"
        "\xE2\x80\x9CQuoted\xE2\x80\x9D \xE2\x80\x94 and \xF0\x9F\x98\x80 \xFF!\n"
        "@title \xE2\x9C\x93 and \xE2\x9C\x97\n"
        "@picture 07\n"
        "ab\xE2\x82\xAC\n"
        "\t{1}{*2}\xE2\x9C\x93\n"
        "@end\n"
        // Other faults before them end no line's reading.
        "{#256}\xE2\x99\xAA\xE2\x9C\x93\n"
        "@info \x07{1}\xE2\x9C\x93\n",
        {"--strict"});
    EXPECT_EQ(bound.run.exitCode, 1);
    for (const char* fault :
         {"source.txt:2:1: the character U+201C '\xE2\x80\x9C' has no code page 437 form",
          "source.txt:2:8: the character U+201D", "source.txt:2:10: the character U+2014",
          "source.txt:2:16: the character U+1F600", "source.txt:2:18: the text is not UTF-8 here (byte FFh)",
          "source.txt:3:8: the character U+2713", "source.txt:3:14: the character U+2717",
          "source.txt:5:3: the character U+20AC", "source.txt:6:1: control character byte 09h",
          "source.txt:6:2: highlights do not apply", "source.txt:6:5: {*N} repeats",
          "source.txt:6:9: the character U+2713", "source.txt:8:1: the number in {#256} is above 255",
          "source.txt:8:7: byte 0Dh is a carriage return", "source.txt:8:8: the character U+2713",
          "source.txt:9:7: control character byte 07h", "source.txt:9:8: only characters and {#N}",
          "source.txt:9:11: the character U+2713"})
        EXPECT_NE(bound.run.err.find(fault), std::string::npos) << fault << "\n" << bound.run.err;

    // Forty check marks in one line give faults at columns 1 to 40. The first 25 are listed and
    // the other 15 are only counted, so column 25 must appear and column 26 must not.
    std::string many;
    for (int k = 0; k < 40; ++k) many += "\xE2\x9C\x93";
    const BoundAreas limited = BindSource(many + "\n", {"--strict"});
    EXPECT_NE(limited.run.err.find("source.txt:1:25: the character U+2713"), std::string::npos)
        << limited.run.err;
    EXPECT_EQ(limited.run.err.find("source.txt:1:26:"), std::string::npos) << "25 shown";
    EXPECT_NE(limited.run.err.find("... and 15 faults more"), std::string::npos) << limited.run.err;
}

TEST(BindText, FoldingPutsTheNearestCodePage437FormForTypographicCharacters) {
    // A form may be longer than one character, as ... or EUR, or empty, as for the soft hyphen and
    // the zero-width characters. The two no-break spaces become FFh, code page 437's own no-break
    // space, while the other spaces become an ordinary blank.
    const struct {
        std::string utf8, stored;
    } cases[] = {
        {"\xE2\x80\x90", "-"},    {"\xE2\x80\x91", "-"},  {"\xE2\x80\x92", "-"},   {"\xE2\x80\x93", "-"},
        {"\xE2\x80\x94", "-"},    {"\xE2\x80\x95", "-"},  {"\xE2\x81\x83", "-"},   {"\xE2\x88\x92", "-"},
        {"\xE2\x80\x98", "'"},    {"\xE2\x80\x99", "'"},  {"\xE2\x80\x9A", "'"},   {"\xE2\x80\x9B", "'"},
        {"\xE2\x80\xB2", "'"},    {"\xE2\x80\x9C", "\""}, {"\xE2\x80\x9D", "\""},  {"\xE2\x80\x9E", "\""},
        {"\xE2\x80\x9F", "\""},   {"\xE2\x80\xB3", "\""}, {"\xE2\x80\xA6", "..."}, {"\xE2\x80\xA2", "\xF9"},
        {"\xE2\x80\xAF", "\xFF"}, {"\xC2\xA0", "\xFF"},   {"\xE2\x80\x82", " "},   {"\xE2\x80\x83", " "},
        {"\xE2\x80\x84", " "},    {"\xE2\x80\x85", " "},  {"\xE2\x80\x86", " "},   {"\xE2\x80\x87", " "},
        {"\xE2\x80\x88", " "},    {"\xE2\x80\x89", " "},  {"\xE2\x80\x8A", " "},   {"\xC2\xAD", ""},
        {"\xE2\x80\x8B", ""},     {"\xE2\x80\x8C", ""},   {"\xE2\x80\x8D", ""},    {"\xE2\x81\xA0", ""},
        {"\xEF\xBB\xBF", ""},     {"\xE2\x80\xB9", "<"},  {"\xE2\x80\xBA", ">"},   {"\xE2\x81\x84", "/"},
        {"\xE2\x82\xAC", "EUR"},  {"\xE2\x84\xA2", "TM"}, {"\xC2\xA9", "(C)"},     {"\xC2\xAE", "(R)"},
        {"\xC3\x97", "x"},        {"\xEF\xAC\x81", "fi"}, {"\xEF\xAC\x82", "fl"},
    };
    for (const auto& c : cases) {
        // The character stands before a Tab, so the case also shows that columns are counted after
        // folding.
        const BoundAreas bound = BindSource("@compression off\na" + c.utf8 + "\tb\n", {"--fold"});
        ASSERT_EQ(bound.run.exitCode, 0) << c.utf8 << "\n" << bound.run.err;
        // The a and the form fill the start of the first eight columns. For ... that is four
        // columns and 7 - 3 = 4 blanks; for an empty form it is one column and 7 blanks. A form
        // must be at most 7 bytes long, or the unsigned subtraction wraps.
        EXPECT_EQ(StoredLine(1), "a" + c.stored + Blanks(7 - c.stored.size()) + "b") << c.utf8;
    }

    // The em dash occurs twice and the other typographic characters once, so the counts in the
    // report can be told apart.
    const BoundAreas counted = BindSource(
        "\xE2\x80\x9CIt\xE2\x80\x99s \xE2\x80\x94 so\xE2\x80\x9D \xE2\x80\x94 \xE2\x82\xAC"
        "5\xE2\x80\xA6\n"
        "@fold\n");
    ASSERT_EQ(counted.run.exitCode, 0) << counted.run.err;
    EXPECT_EQ(Line(1), "\"It's - so\" - EUR5...") << "@fold holds wherever it stands";
    // Both double quotes fold to the same form but are counted separately, by the character in the
    // source. The line break after the number keeps a count of 1 from matching 10 or more.
    for (const char* kind : {"\xE2\x80\x94 \xE2\x86\x92 -: 2\n", "\xE2\x80\x99 \xE2\x86\x92 ': 1\n",
                             "\xE2\x80\x9C \xE2\x86\x92 \": 1\n", "\xE2\x80\x9D \xE2\x86\x92 \": 1\n",
                             "\xE2\x80\xA6 \xE2\x86\x92 ...: 1\n", "\xE2\x82\xAC \xE2\x86\x92 EUR: 1\n"})
        EXPECT_NE(counted.run.err.find(kind), std::string::npos) << kind << "\n" << counted.run.err;

    // Folding comes before the strict check: only the characters it has no form for remain as
    // faults. The dash is still listed among the folded ones although the bind fails.
    const BoundAreas unsound =
        BindSource("\xF0\x9F\x98\x80 \xE4\xB8\xAD \xE2\x80\x94\n", {"--strict", "--fold"});
    EXPECT_EQ(unsound.run.exitCode, 1);
    EXPECT_NE(unsound.run.err.find(":1:1: the character U+1F600"), std::string::npos) << unsound.run.err;
    EXPECT_NE(unsound.run.err.find(":1:3: the character U+4E2D"), std::string::npos) << unsound.run.err;
    EXPECT_EQ(unsound.run.err.find("U+2014"), std::string::npos) << "the dash is folded, not a fault";
    EXPECT_NE(unsound.run.err.find("\xE2\x80\x94 \xE2\x86\x92 -: 1"), std::string::npos) << unsound.run.err;
}

TEST(BindText, DashReadsTheSourceFromStandardInput) {
    ScratchDirectory dir;
    // The doubled backslashes leave the escapes to the shell's printf, where \342\234\223 are the
    // three bytes of U+2713. A pipeline's status is that of its last command, and exec puts the
    // binder in that place, so the exit code checked is the binder's.
    const BinderRun run = RunBinderInShell("printf 'from a\\tpipe\\n\\342\\234\\223\\n' | exec \"$@\"",
                                           {"-", "--emit-areas", dir / "areas", "--strict"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("(standard input):2:1: the character U+2713"), std::string::npos) << run.err;

    const BinderRun piped =
        RunBinderInShell("printf 'from a\\tpipe\\n' | exec \"$@\"", {"-", "--emit-areas", dir / "areas"});
    ASSERT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_NE(piped.out.find("(standard input): 1 lines"), std::string::npos) << piped.out;
    const std::string areas = ReadFile(dir / "areas");
    // UseManuscript gets a bare pointer without a length, so the size has to be right before it is
    // called.
    ASSERT_EQ(areas.size(), AreasSize);
    UseManuscript(reinterpret_cast<const uint8_t*>(areas.data()));
    // "from a" is six columns wide, so the Tab from the pipe becomes two blanks.
    EXPECT_EQ(Line(1), "from a  pipe");
}

}  // namespace
}  // namespace quire::test
