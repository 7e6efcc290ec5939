// Real texts nobody here wrote, bound and read back through --dump: the
// tabulated /etc/services comes back with its columns at the tab stops, the
// rendered manual page of less with its hyphens folded, and a text full of
// typographic punctuation as its folded fixture says.
#include <gtest/gtest.h>

#include "tests/bind/binder.h"

namespace quire::test {
namespace {

// The text with each Tab replaced by blanks up to the next multiple of 8
// columns (a byte is a column: the texts it is used on are ASCII).
std::string Expanded(const std::string& text) {
    std::string out;
    size_t column = 0;
    for (char c : text) {
        if (c == '\t') {
            do out += ' ';
            while (++column % 8 != 0);
        } else {
            out += c;
            column = c == '\n' ? 0 : column + 1;
        }
    }
    return out;
}

// Binds the file with the options, checks the report, and returns its dump.
std::string BindAndDump(const std::string& path, std::vector<std::string> options, BinderRun& run) {
    ScratchDirectory dir;
    options.insert(options.begin(), {path, "--emit-areas", dir / "areas"});
    run = RunBinder(options);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("wrote " + dir / "areas"), std::string::npos) << run.out;
    const BinderRun dump = RunBinder({"--dump", dir / "areas"});
    EXPECT_EQ(dump.exitCode, 0) << dump.err;
    return dump.out;
}

TEST(BindRealTexts, EtcServicesKeepsItsColumns) {
    const std::string services = ReadFile("/etc/services");
    if (services.empty()) GTEST_SKIP() << "/etc/services is not installed (package netbase)";
    ASSERT_NE(services.find('\t'), std::string::npos) << "a tabulated text";
    BinderRun run;
    EXPECT_EQ(BindAndDump("/etc/services", {}, run), Expanded(services));
    EXPECT_EQ(BindAndDump("/etc/services", {"--keep-tabs"}, run), "@keep-tabs\n" + services);
}

TEST(BindRealTexts, TheManualPageOfLessReadsBackWithItsHyphensFolded) {
    ScratchDirectory dir;
    const BinderRun man =
        RunCommand("/bin/sh", {"-c", "MANWIDTH=80 LANG=C.UTF-8 man less > " + dir / "less.txt"});
    const std::string page = ReadFile(dir / "less.txt");
    if (man.exitCode != 0 || page.empty()) GTEST_SKIP() << "no manual page of less: " << man.err;
    const BinderRun unfolded = RunBinder({dir / "less.txt", "--emit-areas", dir / "areas"});
    EXPECT_EQ(unfolded.exitCode, 1);
    EXPECT_NE(unfolded.err.find("the character U+2010"), std::string::npos) << unfolded.err;
    BinderRun run;
    std::string folded = page;
    for (size_t at; (at = folded.find("\xE2\x80\x90")) != std::string::npos;) folded.replace(at, 3, "-");
    const std::string dump = BindAndDump(dir / "less.txt", {"--fold"}, run);
    EXPECT_EQ(dump, Expanded(folded));
    EXPECT_NE(run.err.find(" U+2010 '\xE2\x80\x90' to -"), std::string::npos) << run.err;
}

TEST(BindRealTexts, TypographicPunctuationIsFoldedAsTheFixtureSays) {
    const std::string texts = SourceDir() + "/tests/bind/texts/";
    BinderRun run;
    EXPECT_EQ(BindAndDump(texts + "typographic.txt", {"--fold"}, run),
              ReadFile(texts + "typographic.folded.txt"));
    const BinderRun unfolded = RunBinder({texts + "typographic.txt", "--emit-areas", "/dev/null/none"});
    EXPECT_EQ(unfolded.exitCode, 1);
    EXPECT_NE(unfolded.err.find("typographic.txt:1:1: the character U+201C"), std::string::npos)
        << unfolded.err;
}

}  // namespace
}  // namespace quire::test
