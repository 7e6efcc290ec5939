// A real text that nobody here wrote: the GNU General Public License, version
// 3, bound as it stands with its numbered sections found by --sections-from.
// Every line must read back as the file's line; the shortest encoding must
// never lose to taking the longest phrase first.
#include <gtest/gtest.h>

#include <regex>

#include "manuscript/encode.h"
#include "tests/bind/binder.h"

namespace quire::test {
namespace {

// Each test first checks with access() that this path is readable and skips itself otherwise, so a
// system without the file reports a skip and not a failure.
constexpr const char* Gpl3 = "/usr/share/common-licenses/GPL-3";
// The captured group is the title: the number, its dot and at most 37 more characters, so a
// two-digit number gives 2 + 1 + 37 = 40, the longest title allowed. The blank or line end after
// it forces the greedy match back to a word boundary: "3. Protecting Users' Legal Rights From" has
// 38 characters, and the next word would go past the bound.
constexpr const char* NumberedSections = "^  ([0-9]+\\..{0,37})( |$)";

// The lines of a text file, without their line ends.
std::vector<std::string> FileLines(const std::string& path) {
    std::vector<std::string> lines;
    std::istringstream text(ReadFile(path));
    // A last line without a line feed still counts, and a final line feed adds no empty line after
    // it.
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
}

TEST(BindGpl3, EveryLineReadsBackAsTheFilesLineAndTheNumberedSectionsAreSections) {
    if (access(Gpl3, R_OK) != 0) GTEST_SKIP() << Gpl3 << " is not installed";
    const std::vector<std::string> lines = FileLines(Gpl3);
    ScratchDirectory dir;
    const BinderRun run =
        RunBinder({Gpl3, "--sections-from", NumberedSections, "--emit-areas", dir / "areas"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string bytes = ReadFile(dir / "areas");
    // The size is checked before the bare pointer is handed on, as the pointer carries no length.
    ASSERT_EQ(bytes.size(), AreasSize);
    UseManuscript(reinterpret_cast<const uint8_t*>(bytes.data()));

    ASSERT_EQ(LineCount(), lines.size());
    // Lines are numbered from 1 and the vector from 0, hence n - 1.
    for (uint16_t n = 1; n <= LineCount(); ++n) {
        EXPECT_EQ(PlainLine(n, false).view(), lines[n - 1]) << "line " << n;
        EXPECT_EQ(PlainLine(n, true).view(), lines[n - 1]) << "line " << n;
    }
    std::vector<uint16_t> numbered;
    // The expected headings are found a second way, independent of the expression given to the
    // binder; this one also wants a blank after the dot.
    const std::regex heading("^  [0-9]+\\. ");
    for (size_t n = 0; n < lines.size(); ++n)
        if (std::regex_search(lines[n], heading)) numbered.push_back(static_cast<uint16_t>(n + 1));
    ASSERT_EQ(numbered.size(), 18) << "sections 0 to 17";
    ASSERT_EQ(SectionCount(), 18);
    ASSERT_EQ(SectionTitleCount(), 18);
    for (int i = 1; i <= 18; ++i) {
        // Section i carries the number i - 1, since the licence counts its sections from 0:
        // section 1 is "0. Definitions.".
        EXPECT_EQ(SectionFirstLine(i), numbered[i - 1]) << "section " << i;
        EXPECT_TRUE(SectionTitle(i).starts_with(std::to_string(i - 1) + ". ")) << SectionTitle(i);
        EXPECT_LE(SectionTitle(i).size(), 40) << SectionTitle(i);
    }
    EXPECT_EQ(SectionTitle(1), "0. Definitions.");
    EXPECT_EQ(SectionTitle(4), "3. Protecting Users' Legal Rights From") << "cut after a whole word";
    EXPECT_NE(run.out.find("674 lines, 18 sections"), std::string::npos) << run.out;
}

TEST(BindGpl3, TheDumpIsTheFileWithItsSectionsMarked) {
    if (access(Gpl3, R_OK) != 0) GTEST_SKIP() << Gpl3 << " is not installed";
    ScratchDirectory dir;
    ASSERT_EQ(RunBinder({Gpl3, "--sections-from", NumberedSections, "--emit-areas", dir / "areas"}).exitCode,
              0);
    const BinderRun dump = RunBinder({"--dump", dir / "areas"});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    std::string withoutSections;
    std::istringstream text(dump.out);
    // Only lines with "@section " and its blank are dropped, so a section dumped without a title
    // would stay in the text and fail the comparison.
    for (std::string line; std::getline(text, line);)
        if (!line.starts_with("@section ")) withoutSections += line + "\n";
    EXPECT_EQ(withoutSections, ReadFile(Gpl3));
}

TEST(BindGpl3, TheShortestEncodingOfEveryLineIsNoLongerThanTheGreedyOne) {
    if (access(Gpl3, R_OK) != 0) GTEST_SKIP() << Gpl3 << " is not installed";
    size_t shortest = 0, greedy = 0;
    for (const std::string& line : FileLines(Gpl3)) {
        std::string encoded, error;
        ASSERT_TRUE(encode::EncodeTextLine(line, true, encoded, error)) << error;
        const size_t greedyLength = encode::EncodeTextLineGreedy(line).size();
        // Checked line by line, so that a loss on one line can't hide behind a gain on another.
        EXPECT_LE(encoded.size(), greedyLength) << line;
        shortest += encoded.size();
        greedy += greedyLength;
    }
    // Two encoders that always gave equal lengths would pass the check in the loop; the strict
    // comparison of the sums asks for a real gain on at least one line.
    EXPECT_LT(shortest, greedy) << "over the whole text the shortest encoding wins somewhere";
}

}  // namespace
}  // namespace quire::test
