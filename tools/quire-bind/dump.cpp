// The source form of the manuscript areas, for --dump: header fields that
// differ from a plain source's as directives, sections before their first
// lines, text lines with their markup and picture rows in @picture blocks;
// and the check that the dump binds back to the manuscript of the areas.
#include "tools/quire-bind/dump.h"

#include <algorithm>
#include <cstdio>

#include "manuscript/areas.h"
#include "manuscript/decode.h"
#include "manuscript/encode.h"
#include "manuscript/phrases.h"
#include "platform/cp437.h"
#include "tools/quire-bind/markup.h"
#include "tools/quire-bind/source.h"

namespace quire::bind {

namespace {

// A section as the dump places it: its first line and its title, if it has one.
struct DumpedSection {
    uint16_t line;
    bool titled;
    std::string title;
};

// Two hexadecimal digits.
std::string Hex(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", value);
    return text;
}

// The source form of one character in a picture row or header string.
std::string CharacterPiece(uint8_t byte) {
    if (byte == 0x00 || byte == 0xFF) return "{#x" + Hex(byte) + "}";  // their glyphs look like blanks
    std::string piece;
    platform::AppendUtf8(piece, platform::Cp437Glyphs[byte]);
    return piece;
}

// The source form of one byte of a text line.
std::string TextPiece(uint8_t byte) {
    if (IsColourCode(byte))
        return std::string(IsHighlightOnCode(byte) ? "{" : "{/") + std::to_string(HighlightOfCode(byte)) +
               "}";
    if (byte == code::Tab || byte == code::FormFeed) return std::string(1, static_cast<char>(byte));
    if (byte == CarriageReturn) return "{#x0D}";
    return CharacterPiece(byte);
}

// Joins the pieces of a line; a literal "{" that the reader would take for the
// start of a token is written "{{}".
std::string JoinPieces(const std::vector<std::string>& pieces) {
    std::string tail;
    for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece) {
        if (*piece == "{" && ReadToken("{" + tail).kind != TokenKind::None)
            tail.insert(0, "{{}");
        else
            tail.insert(0, *piece);
    }
    return tail;
}

// Joins the pieces of a whole source line; one that begins with "@" gets another.
std::string LineSource(const std::vector<std::string>& pieces) {
    const std::string line = JoinPieces(pieces);
    return line.starts_with('@') ? "@" + line : line;
}

// The source form of a header string.
std::string StringSource(std::string_view text) {
    std::vector<std::string> pieces;
    for (char c : text) pieces.push_back(CharacterPiece(static_cast<uint8_t>(c)));
    return JoinPieces(pieces);
}

// The bytes of a text line as the source wrote them: without the LiteralLine
// marker, with the phrases written out, Tabs kept.
std::string TextLineBytes(uint16_t line) {
    SelectChunk(line);
    size_t p = LineStart(line);
    const bool literal = PhraseCompression() && ChunkByte(p) == code::LiteralLine;
    if (literal) ++p;
    const bool phrases = PhraseCompression() && !literal;
    std::string bytes;
    for (uint8_t c; (c = ChunkByte(p)) != CarriageReturn; ++p) {
        if (phrases && IsPhraseCode(c))
            bytes += Phrase(c);
        else
            bytes += static_cast<char>(c);
    }
    return bytes;
}

// The bytes of a line as stored, without its carriage return.
size_t StoredLength(uint16_t line) {
    SelectChunk(line);
    size_t p = LineStart(line);
    while (ChunkByte(p) != CarriageReturn) ++p;
    return p - LineStart(line);
}

// The form of a line: a picture row in Esc or NUL form, or a text line.
ScreenImageForm LineForm(uint16_t line) {
    SelectChunk(line);
    return ScreenImageTest(LineStart(line));
}

// The runs of a picture row (NUL form runs carry attribute 0).
std::vector<encode::ImageRun> PictureRuns(uint16_t line, ScreenImageForm form) {
    SelectChunk(line);
    Decoder.form = form;
    std::vector<encode::ImageRun> runs;
    for (size_t p = LineStart(line) + 1; ChunkByte(p) != CarriageReturn;) {
        p = ReadRun(p);
        runs.push_back({form == ScreenImageForm::Esc ? Decoder.runAttribute : uint8_t{0},
                        Decoder.runCharacter, Decoder.runCount});
    }
    return runs;
}

// The source form of a picture row. A run is written as its characters when the
// reader would join them into this very run; else as one character and {*N}.
// Trailing blanks are always counted, so that no editor can take them away.
std::string PictureRowSource(const std::vector<encode::ImageRun>& runs, ScreenImageForm form,
                             uint8_t attribute) {
    std::vector<std::string> pieces;
    const auto alike = [&](size_t a, size_t b) {
        return runs[a].character == runs[b].character && runs[a].attribute == runs[b].attribute;
    };
    for (size_t k = 0; k < runs.size(); ++k) {
        const encode::ImageRun& run = runs[k];
        if (form == ScreenImageForm::Esc && run.attribute != attribute) {
            pieces.push_back("{=" + Hex(run.attribute) + "}");
            attribute = run.attribute;
        }
        const bool last = k + 1 == runs.size();
        const bool bare = run.count >= 1 && !(k > 0 && alike(k - 1, k)) && !(!last && alike(k, k + 1)) &&
                          !(last && run.character == ' ');
        for (int copy = 0; copy < (bare ? run.count : 1); ++copy)
            pieces.push_back(CharacterPiece(run.character));
        if (!bare) pieces.push_back("{*" + std::to_string(run.count) + "}");
    }
    return LineSource(pieces);
}

// The source form of a text line's bytes.
std::string TextLineSource(std::string_view bytes) {
    std::vector<std::string> pieces;
    for (char c : bytes) pieces.push_back(TextPiece(static_cast<uint8_t>(c)));
    return LineSource(pieces);
}

// Adds a directive line when its value is not the plain source's.
void AddIfChanged(std::string& out, bool changed, const std::string& directive) {
    if (changed) out += directive + "\n";
}

// The header's directives.
std::string HeaderSource() {
    const encode::ManuscriptContent plain = SourceDefaults();
    const auto byte = [](size_t at) { return static_cast<unsigned>(HeaderByte(at)); };
    std::string out;
    AddIfChanged(out, !ManuscriptTitle().empty(), "@title " + StringSource(ManuscriptTitle()));
    AddIfChanged(out, SchemeNumber() != plain.schemeNumber, "@scheme " + std::to_string(SchemeNumber()));
    const unsigned colours[] = {byte(offset::StatusColour1), byte(offset::NormalColour1),
                                byte(offset::Highlight1Colour1), byte(offset::Highlight2Colour1),
                                byte(offset::Highlight3Colour1)};
    const unsigned plainColours[] = {plain.statusColour, plain.normalColour, plain.highlight1Colour,
                                     plain.highlight2Colour, plain.highlight3Colour};
    AddIfChanged(out, !std::equal(colours, colours + 5, plainColours),
                 "@colours " + Hex(colours[0]) + " " + Hex(colours[1]) + " " + Hex(colours[2]) + " " +
                     Hex(colours[3]) + " " + Hex(colours[4]));
    AddIfChanged(out, MenuColourScheme() != plain.menuColourScheme,
                 "@menu-scheme " + std::to_string(MenuColourScheme()));
    AddIfChanged(
        out,
        byte(offset::MenuColour1) != plain.menuColour || byte(offset::MenuBarColour1) != plain.menuBarColour,
        "@menu-colours " + Hex(byte(offset::MenuColour1)) + " " + Hex(byte(offset::MenuBarColour1)));
    for (int j = 1; j <= MenuHeadingCount(); ++j) {
        const std::string heading = StringSource(MenuHeading(j));
        out += "@menu-heading" + (heading.empty() ? "" : " " + heading) + "\n";
    }
    AddIfChanged(out, LeftMargin() != plain.leftMargin, "@margin " + std::to_string(LeftMargin()));
    AddIfChanged(out, PhraseCompression() != plain.phraseCompression, "@compression off");
    AddIfChanged(out, OutputPermission() != plain.outputPermission,
                 "@output " + std::to_string(OutputPermission()));
    for (int i = 1; i <= InfoLineCount(); ++i) {
        const std::string info = StringSource(InfoLine(i));
        out += "@info" + (info.empty() ? "" : " " + info) + "\n";
    }
    return out;
}

// The sections in the order of their first lines; those the format cannot say are warned about.
std::vector<DumpedSection> Sections(std::vector<std::string>& warnings) {
    std::vector<DumpedSection> sections;
    const int titles = SectionTitleCount();
    for (int i = 1; i <= SectionCount(); ++i) {
        const uint16_t line = SectionFirstLine(i);
        const bool titled = i <= titles;
        if (line < 1 || line > LineCount()) {
            warnings.push_back("section " + std::to_string(i) + " begins at line " + std::to_string(line) +
                               ", outside the manuscript; it is left out");
            continue;
        }
        if (titled && SectionTitle(i).empty())
            warnings.push_back("section " + std::to_string(i) +
                               " has an empty title; it is written untitled");
        sections.push_back({line, titled, std::string(SectionTitle(i))});
    }
    const auto byLine = [](const DumpedSection& a, const DumpedSection& b) { return a.line < b.line; };
    if (!std::is_sorted(sections.begin(), sections.end(), byLine)) {
        warnings.push_back(
            "the sections are not in the order of their lines; they are written in that order");
        std::stable_sort(sections.begin(), sections.end(), byLine);
    }
    if (titles > SectionCount()) {
        warnings.push_back(std::to_string(titles - SectionCount()) +
                           " section titles have no section of their own; they are left out");
    }
    return sections;
}

// One part of a manuscript as the viewer reads it, with its name for messages.
struct ReadPart {
    std::string name, value;
};

// Strings one after the other, each after its length, so that no two lists join alike.
std::string Listed(const std::vector<std::string_view>& items) {
    std::string list;
    for (std::string_view item : items) list += std::to_string(item.size()) + ":" + std::string(item);
    return list;
}

// A line as the viewer reads it: its form, then its bytes as the source says
// them or its runs.
std::string LineAsRead(uint16_t line) {
    const ScreenImageForm form = LineForm(line);
    if (form == ScreenImageForm::None) return "text " + TextLineBytes(line);
    std::string runs = form == ScreenImageForm::Esc ? "esc " : "nul ";
    for (const encode::ImageRun& run : PictureRuns(line, form))
        runs += {static_cast<char>(run.attribute), static_cast<char>(run.character),
                 static_cast<char>(run.count)};
    return runs;
}

// The parts of the areas as the viewer reads them: the header's fields, then
// the first lines, up to lines of them.
std::vector<ReadPart> PartsAsRead(const uint8_t* areas, uint16_t lines) {
    UseManuscript(areas);
    const auto bytes = [](std::initializer_list<size_t> offsets) {
        std::string value;
        for (size_t at : offsets) value += static_cast<char>(HeaderByte(at));
        return value;
    };
    std::vector<std::string_view> headings, titles, info;
    for (int j = 1; j <= MenuHeadingCount(); ++j) headings.push_back(MenuHeading(j));
    std::string firstLines;
    for (int i = 1; i <= SectionCount(); ++i) firstLines += std::to_string(SectionFirstLine(i)) + " ";
    for (int i = 1; i <= SectionTitleCount(); ++i) titles.push_back(SectionTitle(i));
    for (int i = 1; i <= InfoLineCount(); ++i) info.push_back(InfoLine(i));
    std::vector<ReadPart> parts = {
        {"the title", std::string(ManuscriptTitle())},
        {"the colour scheme", bytes({offset::SchemeNumber})},
        {"the colours", bytes({offset::StatusColour1, offset::NormalColour1, offset::Highlight1Colour1,
                               offset::Highlight2Colour1, offset::Highlight3Colour1})},
        {"the menu's colour scheme", bytes({offset::MenuColourScheme})},
        {"the menu's colours", bytes({offset::MenuColour1, offset::MenuBarColour1})},
        {"the menu headings", Listed(headings)},
        {"the left margin", bytes({offset::LeftMargin})},
        {"the phrase compression", PhraseCompression() ? "on" : "off"},
        {"the output permission", bytes({offset::OutputPermission})},
        {"the Info lines", Listed(info)},
        {"the sections' first lines", firstLines},
        {"the section titles", Listed(titles)},
        {"the number of lines", std::to_string(LineCount())},
    };
    for (uint16_t line = 1; line <= std::min(LineCount(), lines); ++line)
        parts.push_back({"line " + std::to_string(line), LineAsRead(line)});
    return parts;
}

}  // namespace

// Binds the dump as quire-bind binds a source, then compares part by part.
std::vector<std::string> RebindProblems(const uint8_t* areas, const std::string& source,
                                        const std::string& name) {
    SourceOptions options;
    options.fileName = name;
    const BoundSource bound = ReadSource(source, options);
    std::vector<std::string> problems = bound.errors;
    if (bound.errorCount > bound.errors.size())
        problems.push_back("... and " + std::to_string(bound.errorCount - bound.errors.size()) +
                           " faults more");
    std::vector<uint8_t> again;
    encode::PackReport report;
    std::string error;
    if (problems.empty() && !encode::PackAreas(bound.content, again, report, error))
        problems.push_back(name + ": " + error);
    if (!problems.empty()) return problems;
    const std::vector<ReadPart> rebound = PartsAsRead(again.data(), MaxLines);
    // Only the lines the dump holds are read back: areas whose lines overlap
    // would make far more of the others.
    const uint16_t dumpedLines = LineCount();
    const std::vector<ReadPart> original = PartsAsRead(areas, dumpedLines);
    size_t differing = 0;
    for (size_t k = 0; k < std::min(original.size(), rebound.size()); ++k) {
        if (original[k].value == rebound[k].value) continue;
        if (++differing <= ErrorsKept)
            problems.push_back("binding the dump changes " + original[k].name);
    }
    if (differing > ErrorsKept)
        problems.push_back("... and " + std::to_string(differing - ErrorsKept) + " parts more");
    return problems;
}

// Writes the header directives, then each line, with the sections before their
// first lines and picture rows grouped into @picture blocks. Text lines that
// hold Tabs get @keep-tabs, so that each Tab is bound as a Tab again. Lines
// stored back to back fill at most the two chunks; areas whose lines overlap
// to hold more are dumped only that far, so that no 165,984 bytes make a dump
// of gigabytes.
std::string DumpSource(const uint8_t* areas, std::vector<std::string>& warnings) {
    UseManuscript(areas);
    std::string out;
    bool tabs = false;
    size_t stored = 0;  // the bytes of the lines so far, each with its carriage return
    const std::vector<DumpedSection> sections = Sections(warnings);
    size_t nextSection = 0;
    ScreenImageForm openPicture = ScreenImageForm::None;
    uint8_t pictureAttribute = 0x07;
    const auto closePicture = [&] {
        if (openPicture != ScreenImageForm::None) out += "@end\n";
        openPicture = ScreenImageForm::None;
    };
    for (uint16_t line = 1; line <= LineCount(); ++line) {
        stored += StoredLength(line) + 1;
        if (stored > 2 * ChunkSize) {
            warnings.push_back("lines " + std::to_string(line) + " to " + std::to_string(LineCount()) +
                               " overlap the lines before them, past what the two chunks hold; "
                               "they are left out");
            break;
        }
        for (; nextSection < sections.size() && sections[nextSection].line == line; ++nextSection) {
            closePicture();
            const DumpedSection& section = sections[nextSection];
            const std::string title = StringSource(section.title);
            out += "@section" + (section.titled && !title.empty() ? " " + title : "") + "\n";
        }
        const ScreenImageForm form = LineForm(line);
        if (form == ScreenImageForm::None) {
            closePicture();
            const std::string bytes = TextLineBytes(line);
            tabs = tabs || bytes.find(code::Tab) != std::string::npos;
            out += TextLineSource(bytes) + "\n";
            continue;
        }
        const std::vector<encode::ImageRun> runs = PictureRuns(line, form);
        if (form != openPicture) {
            closePicture();
            openPicture = form;
            pictureAttribute =
                form == ScreenImageForm::Esc && !runs.empty() ? runs.front().attribute : uint8_t{0x07};
            out += form == ScreenImageForm::Esc ? "@picture " + Hex(pictureAttribute) + "\n" : "@picture\n";
        }
        out += PictureRowSource(runs, form, pictureAttribute) + "\n";
    }
    closePicture();
    return HeaderSource() + (tabs ? "@keep-tabs\n" : "") + out;
}

}  // namespace quire::bind
