// Real Markdown documents, the documentation of packages this build installs,
// bound with no option but -o: each binds, every word that md4c's own HTML
// renderer shows for it is in the bound manuscript, and its headings of the
// two highest levels are its sections.
#include <gtest/gtest.h>
#include <md4c-html.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <sstream>

#include "manuscript/areas.h"
#include "manuscript/encode.h"
#include "tests/bind/binder.h"

namespace quire::test {
namespace {

// Packages (in the Makefile's list) whose documentation holds Markdown, with
// tables (zstd, libffi) and code blocks (libbenchmark) among it.
constexpr const char* DocumentedPackages[] = {"libbenchmark-dev", "googletest", "man-db", "zstd",
                                              "libffi-dev"};

// True for the names Markdown documentation is installed under.
bool IsMarkdownName(const std::string& path) {
    for (std::string_view ending : {".md", ".markdown", ".md.gz", ".markdown.gz"})
        if (path.ends_with(ending)) return true;
    return false;
}

// The Markdown files of /usr/share/doc that the packages installed (and that
// a system set to leave out documentation still has).
std::vector<std::string> MarkdownDocuments() {
    std::set<std::string> paths;
    for (const char* package : DocumentedPackages) {
        std::istringstream listed(RunCommand("/usr/bin/dpkg", {"-L", package}).out);
        for (std::string path; std::getline(listed, path);)
            if (path.starts_with("/usr/share/doc/") && IsMarkdownName(path) && std::filesystem::exists(path))
                paths.insert(path);
    }
    return {paths.begin(), paths.end()};
}

// A document as md4c's HTML renderer renders it, its front matter (a YAML
// block between "---" lines at its start, which is no part of its text) left out.
std::string Html(std::string markdown) {
    if (markdown.starts_with("---\n")) {
        const size_t end = markdown.find("\n---\n", 3);
        if (end != std::string::npos) markdown.erase(0, end + 5);
    }
    std::string html;
    md_html(
        markdown.data(), static_cast<MD_SIZE>(markdown.size()),
        [](const MD_CHAR* text, MD_SIZE size, void* out) {
            static_cast<std::string*>(out)->append(text, size);
        },
        &html, MD_DIALECT_GITHUB, 0);
    return html;
}

// True for a tag of HTML's phrasing content (<b>, </sup>, <img ...>), which
// runs on within the words around it; any other tag parts words.
bool IsPhrasingTag(std::string_view tag) {
    if (tag.starts_with('/')) tag.remove_prefix(1);
    std::string name(tag.substr(0, tag.find_first_of(" \t\n/")));
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (std::string_view phrasing :
         {"a",    "abbr",   "b",   "bdi", "bdo",  "cite", "code", "data", "del",  "dfn",
          "em",   "i",      "img", "ins", "kbd",  "mark", "q",    "s",    "samp", "small",
          "span", "strong", "sub", "sup", "time", "tt",   "u",    "var"})
        if (name == phrasing) return true;
    return false;
}

// The text that HTML shows: without its comments and tags (those that part
// words read as a blank), with the characters that the renderer writes as
// entities back.
std::string RenderedText(const std::string& html) {
    std::string text;
    for (size_t i = 0; i < html.size();) {
        if (html.compare(i, 4, "<!--") == 0) {
            i = std::min(html.find("-->", i), html.size()) + 3;
        } else if (html[i] == '<') {
            const size_t end = std::min(html.find('>', i), html.size());
            if (!IsPhrasingTag(html.substr(i + 1, end - i - 1))) text += ' ';
            i = end + 1;
        } else {
            text += html[i++];
        }
    }
    for (const auto& [entity, character] :
         {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}})
        for (size_t at; (at = text.find(entity)) != std::string::npos;)
            text.replace(at, strlen(entity), character);
    return text;
}

bool IsAsciiAlnum(unsigned char c) { return c < 0x80 && std::isalnum(c); }

// The words of ASCII letters and digits in a text. Strict: a word that
// touches a character beyond ASCII is left out, as transliteration may
// change it. Otherwise every other character ends a word.
std::set<std::string> AsciiWords(std::string_view text, bool strict) {
    std::set<std::string> words;
    for (size_t i = 0; i < text.size();) {
        if (!IsAsciiAlnum(text[i])) {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < text.size() && IsAsciiAlnum(text[i])) ++i;
        const bool touches = (start > 0 && static_cast<unsigned char>(text[start - 1]) >= 0x80) ||
                             (i < text.size() && static_cast<unsigned char>(text[i]) >= 0x80);
        if (!strict || !touches) words.insert(std::string(text.substr(start, i - start)));
    }
    return words;
}

// Every line of the current manuscript as the screen shows it.
std::string ManuscriptText() {
    std::string text;
    for (uint16_t n = 1; n <= LineCount(); ++n) {
        const std::string line(PlainLine(n, false).view());  // as read: no colour codes
        if (Decoder.ScreenImageFlag == ScreenImageForm::None) {
            text += line;
        } else {
            for (const PictureRun& run : PictureRuns(n))
                text.append(run.count, static_cast<char>(run.character));
        }
        text += '\n';
    }
    return text;
}

struct RenderedHeading {
    int level;
    std::string text;
};

// The headings of rendered HTML, h1 to h6, with their text and the alt text
// of their images.
std::vector<RenderedHeading> Headings(const std::string& html) {
    std::vector<RenderedHeading> headings;
    for (size_t at = 0; (at = html.find("<h", at)) != std::string::npos; ++at) {
        if (at + 2 >= html.size() || html[at + 2] < '1' || html[at + 2] > '6') continue;
        const std::string close = "</h" + std::string(1, html[at + 2]);
        const size_t start = html.find('>', at), end = html.find(close, at);
        if (start == std::string::npos || end == std::string::npos || end < start) continue;
        const std::string inner = html.substr(start + 1, end - start - 1);
        std::string text = RenderedText(inner);
        for (size_t alt = 0; (alt = inner.find(" alt=\"", alt)) != std::string::npos; alt += 6)
            text += " " +
                    inner.substr(alt + 6, inner.find('"', alt + 6) - alt - 6);  // an image shows its alt text
        if (text.find_first_not_of(" \n") != std::string::npos)
            headings.push_back({html[at + 2] - '0', text});
    }
    return headings;
}

// The first ASCII word of a text, or empty.
std::string FirstWord(std::string_view text) {
    const auto start = std::find_if(text.begin(), text.end(), [](char c) { return IsAsciiAlnum(c); });
    return std::string(start, std::find_if(start, text.end(), [](char c) { return !IsAsciiAlnum(c); }));
}

// The number of headings that begin sections: of the two highest levels, or
// of the highest alone when those are more than can have titles; at most that many.
size_t SectionHeadings(const std::vector<RenderedHeading>& headings, std::vector<size_t>& which) {
    std::set<int> levels;
    for (const RenderedHeading& heading : headings) levels.insert(heading.level);
    for (bool both : {true, false}) {
        which.clear();
        for (size_t k = 0; k < headings.size(); ++k) {
            const int rank = static_cast<int>(std::distance(levels.begin(), levels.find(headings[k].level)));
            if (rank == 0 || (both && rank == 1)) which.push_back(k);
        }
        if (which.size() <= MaxSectionTitles) break;
    }
    which.resize(std::min<size_t>(which.size(), MaxSectionTitles));
    return which.size();
}

TEST(MarkdownRealDocuments, EachBindsWithEveryWordShownAndItsHeadingsAsSections) {
    const std::vector<std::string> documents = MarkdownDocuments();
    ASSERT_GE(documents.size(), 10u) << "the Makefile's deps step installs the documented packages";
    bool tables = false, code = false;
    for (const std::string& document : documents) {
        ScratchDirectory dir;
        const std::string name = document.substr(document.rfind('/') + 1);
        const std::string path = dir / (name.ends_with(".gz") ? name.substr(0, name.size() - 3) : name);
        const BinderRun unpack = RunCommand("/bin/sh", {"-c", "zcat -f \"$0\" > \"$1\"", document, path});
        ASSERT_EQ(unpack.exitCode, 0) << document << unpack.err;
        const std::string html = Html(ReadFile(path));

        const BinderRun run = RunBinder({path, "-o", dir / "bound"});
        ASSERT_EQ(run.exitCode, 0) << document << "\n" << run.err;
        std::string program = ReadFile(dir / "bound"), error;
        std::vector<uint8_t> areas;
        ASSERT_TRUE(encode::ReadAreasFromImage(
            {reinterpret_cast<const uint8_t*>(program.data()), program.size()}, document, areas, error))
            << error;
        UseManuscript(areas.data());

        const std::set<std::string> shown = AsciiWords(ManuscriptText(), false);
        std::vector<std::string> missing;
        for (const std::string& word : AsciiWords(RenderedText(html), true))
            if (!shown.contains(word)) missing.push_back(word);
        EXPECT_TRUE(missing.empty()) << document << ": " << missing.size() << " words missing, the first "
                                     << missing.front();

        const std::vector<RenderedHeading> headings = Headings(html);
        std::vector<size_t> which;
        EXPECT_EQ(static_cast<size_t>(SectionTitleCount()), SectionHeadings(headings, which)) << document;
        for (size_t k = 0; k < which.size() && k < static_cast<size_t>(SectionTitleCount()); ++k)
            EXPECT_EQ(FirstWord(SectionTitle(static_cast<int>(k) + 1)), FirstWord(headings[which[k]].text))
                << document << ": section " << k + 1;
        tables = tables || html.find("<table>") != std::string::npos;
        code = code || html.find("<pre><code") != std::string::npos;
    }
    EXPECT_TRUE(tables) << "tables among the documents";
    EXPECT_TRUE(code) << "code among the documents";
}

}  // namespace
}  // namespace quire::test
