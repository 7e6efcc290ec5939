// Real texts nobody here wrote, bound and read back through --dump: the
// tabulated /etc/services comes back with its columns at the tab stops; man
// pages with their overstrikes and without, /etc/services and the GPL bind
// with no option and keep every word; and a text full of typographic
// punctuation reads as its folded fixture says.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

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

// The text with every occurrence of from replaced by to.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

// The words (runs without blanks) of a text.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// What a reader sees of a dump's text: its highlight switches left out and
// its braces as written, with the directive lines kept for the sections.
std::string SeenInDump(std::string dump) {
    for (const char* highlight : {"{1}", "{/1}", "{2}", "{/2}", "{3}", "{/3}"})
        dump = Replaced(dump, highlight, "");
    return Replaced(dump, "{{}", "{");
}

// The manual page of a program as man renders it for 80 columns: with its
// overstrikes (kept) or as col -b leaves it.
std::string ManPage(const std::string& program, bool overstrikes, const std::string& path) {
    const std::string keep = overstrikes ? "MAN_KEEP_FORMATTING=1 " : "";
    const BinderRun man = RunCommand(
        "/bin/sh",
        {"-c",
         keep + "MANWIDTH=80 LANG=C.UTF-8 man " + program + " > " + path +
             (overstrikes ? "" : " && col -b < " + path + " > " + path + ".b && mv " + path + ".b " + path)});
    return man.exitCode == 0 ? ReadFile(path) : "";
}

TEST(BindRealTexts, RealDocumentsBindWithNoOptionAndKeepEveryWord) {
    ScratchDirectory dir;
    struct Document {
        std::string path, words;  // words: the text whose every word must be in the manuscript
        std::vector<std::string> sections;
    };
    std::vector<Document> documents;
    for (const std::string program : {"ls", "less"}) {
        const std::string page = ManPage(program, true, dir / (program + ".man"));
        const std::string plain = ManPage(program, false, dir / (program + ".txt"));
        if (page.empty() || plain.empty()) GTEST_SKIP() << "no manual page of " << program;
        ASSERT_NE(page.find('\b'), std::string::npos) << "man keeps its overstrikes";
        documents.push_back({dir / (program + ".man"), plain, {"NAME", "SYNOPSIS", "DESCRIPTION"}});
        documents.push_back({dir / (program + ".txt"), plain, {}});
    }
    for (const char* path : {"/etc/services", "/usr/share/common-licenses/GPL-3"})
        if (std::filesystem::exists(path)) documents.push_back({path, ReadFile(path), {}});
    for (const Document& document : documents) {
        BinderRun run;
        const std::string seen = SeenInDump(BindAndDump(document.path, {}, run));
        std::string words = document.words;
        for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
                 {"\xE2\x80\x90", "-"}, {"\xE2\x80\x99", "'"}, {"\xE2\x80\x98", "'"}, {"\xC2\xA9", "(C)"}})
            words = Replaced(words, from, to);
        const std::vector<std::string> all = Words(seen);
        const std::set<std::string> shown(all.begin(), all.end());
        size_t missing = 0;
        for (const std::string& word : Words(words))
            if (!shown.contains(word) && missing++ < 5)
                ADD_FAILURE() << document.path << ": " << word << " is missing";
        for (const std::string& section : document.sections)
            EXPECT_NE(seen.find("@section " + section + "\n"), std::string::npos)
                << document.path << ": " << section;
        if (!document.sections.empty()) {  // bold is highlight 1, underline highlight 3, the header the title
            const std::string dump = BindAndDump(document.path, {}, run);
            EXPECT_NE(dump.find("\n{1}NAME{/1}\n"), std::string::npos) << document.path;
            EXPECT_NE(dump.find(document.path.ends_with("ls.man") ? "[{3}OPTION{/3}]..." : "{3}pattern{/3}"),
                      std::string::npos)
                << document.path;
            EXPECT_TRUE(dump.starts_with(
                "@title " + std::string(document.path.ends_with("ls.man") ? "LS(1)" : "LESS(1)")))
                << dump.substr(0, 80);
        }
        EXPECT_NE(run.err.find(document.sections.empty() ? "read as plain text" : "read as a man page"),
                  std::string::npos)
            << run.err;
    }
}

TEST(BindRealTexts, TheHyphensOfAManualPageAreFoldedAndAreFaultsWhenStrict) {
    ScratchDirectory dir;
    if (ManPage("less", false, dir / "less.txt").empty()) GTEST_SKIP() << "no manual page of less";
    BinderRun run;
    const std::string dump = BindAndDump(dir / "less.txt", {}, run);
    EXPECT_NE(run.err.find("\xE2\x80\x90 \xE2\x86\x92 -: "), std::string::npos) << run.err;
    EXPECT_NE(dump.find("-~ or --tilde"), std::string::npos) << "the tilde is shown";
    const BinderRun strict = RunBinder({dir / "less.txt", "--strict", "--emit-areas", dir / "areas"});
    EXPECT_EQ(strict.exitCode, 1);
    EXPECT_NE(strict.err.find("the character U+2010"), std::string::npos) << strict.err;
}

TEST(BindRealTexts, TypographicPunctuationIsFoldedAsTheFixtureSays) {
    const std::string texts = SourceDir() + "/tests/bind/texts/";
    BinderRun run;
    const std::string folded = ReadFile(texts + "typographic.folded.txt");
    EXPECT_EQ(BindAndDump(texts + "typographic.txt", {"--strict", "--fold"}, run), folded);
    // Without --fold the bullet keeps its own form in code page 437.
    EXPECT_EQ(BindAndDump(texts + "typographic.txt", {}, run),
              Replaced(folded, "\xE2\x88\x99", "\xE2\x80\xA2"));
    const BinderRun unfolded =
        RunBinder({texts + "typographic.txt", "--strict", "--emit-areas", "/dev/null/none"});
    EXPECT_EQ(unfolded.exitCode, 1);
    EXPECT_NE(unfolded.err.find("typographic.txt:1:1: the character U+201C"), std::string::npos)
        << unfolded.err;
}

}  // namespace
}  // namespace quire::test
