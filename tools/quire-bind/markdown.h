// Markdown read for an 80-column reader: md4c parses CommonMark with the
// common extensions, and the renderer here writes quire source text of it
// (sections, highlights, lists, boxes of tables), which ReadSource then binds.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace quire::bind {

// The widest and narrowest text a rendering may fill.
constexpr int MarkdownWidth = 80;
constexpr int MarkdownNarrowest = 20;

struct MarkdownOptions {
    std::string fileName;       // names the document in notes, and without its directory in the Info box
    std::string title;          // the manuscript's title; empty: front matter's, else the first top heading
    int width = MarkdownWidth;  // columns of the text window that paragraphs fill
};

// The quire source of a Markdown document. Notes says what the rendering had
// to decide that the reader should hear of (headings that could not all be
// sections).
std::string MarkdownSource(std::string_view markdown, const MarkdownOptions& options,
                           std::vector<std::string>& notes);

}  // namespace quire::bind
