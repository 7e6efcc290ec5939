// The encoding of single lines: text lines, compressed with the PhraseTable
// into their shortest form, and screen-image lines with their escaped items.
#include <array>
#include <string>
#include <vector>

#include "manuscript/areas.h"
#include "manuscript/decode.h"
#include "manuscript/encode.h"
#include "manuscript/phrases.h"

namespace quire::encode {

namespace {

// Byte that stands for the phrase of table entry i.
char PhraseByte(size_t i) { return static_cast<char>(FirstPhraseCode + i); }

// Table entries whose phrase begins with the character, in table order.
const std::vector<size_t>& PhrasesStartingWith(char c) {
    static const std::array<std::vector<size_t>, 256> byFirst = [] {
        std::array<std::vector<size_t>, 256> table;
        for (size_t k = 0; k < PhraseTable.size(); ++k)
            table[static_cast<uint8_t>(PhraseTable[k][0])].push_back(k);
        return table;
    }();
    return byFirst[static_cast<uint8_t>(c)];
}

// True when the text holds a byte that, with phrases on, would read as a phrase code.
bool HoldsPhraseBytes(std::string_view text) {
    for (const char c : text)
        if (IsPhraseCode(static_cast<uint8_t>(c))) return true;
    return false;
}

// The shortest phrase-compressed form of a text without phrase bytes. cost[i]
// is the length of the shortest encoding of text[i..]; choice[i] the phrase
// taken at i, or -1 for the byte itself.
std::string ShortestEncoding(std::string_view text) {
    const size_t n = text.size();
    std::vector<size_t> cost(n + 1, 0);
    std::vector<int> choice(n + 1, -1);
    for (size_t i = n; i-- > 0;) {
        cost[i] = 1 + cost[i + 1];
        for (const size_t k : PhrasesStartingWith(text[i])) {
            const std::string_view phrase = PhraseTable[k];
            if (text.substr(i, phrase.size()) == phrase && 1 + cost[i + phrase.size()] < cost[i]) {
                cost[i] = 1 + cost[i + phrase.size()];
                choice[i] = static_cast<int>(k);
            }
        }
    }
    std::string encoded;
    encoded.reserve(cost[0]);
    for (size_t i = 0; i < n;) {
        if (choice[i] < 0) {
            encoded += text[i++];
        } else {
            encoded += PhraseByte(static_cast<size_t>(choice[i]));
            i += PhraseTable[static_cast<size_t>(choice[i])].size();
        }
    }
    return encoded;
}

// Escape digit of an item value that no line may hold as a byte; 0 for any other.
char EscapeDigit(uint8_t value) {
    switch (value) {
        case 0x09: return '1';
        case 0x0A: return '2';
        case 0x0D: return '3';
        case 0x1A: return '4';
        case 0x1B: return '5';
        case 0x00: return '0';
        default: return 0;
    }
}

// Appends one item of a screen-image run, as its escape where it needs one.
void AppendItem(std::string& line, uint8_t value) {
    const char digit = EscapeDigit(value);
    if (digit == 0) {
        line += static_cast<char>(value);
    } else {
        line += '\0';
        line += '\0';
        line += digit;
    }
}

}  // namespace

// Encodes one text line; false with error for a byte no text line can hold.
bool EncodeTextLine(std::string_view text, bool phrases, std::string& encoded, std::string& error) {
    if (const size_t at = text.find(static_cast<char>(CarriageReturn)); at != std::string_view::npos) {
        error = "a carriage return at character " + std::to_string(at + 1) + " (a line cannot hold one)";
        return false;
    }
    if (!text.empty() &&
        (text[0] == static_cast<char>(code::NulForm) || text[0] == static_cast<char>(code::EscForm))) {
        error = "the first character is " + std::string(text[0] == 0 ? "00h" : "1Bh") +
                ", which would make the line read as a screen image";
        return false;
    }
    if (!phrases) {
        encoded.assign(text);
    } else if (HoldsPhraseBytes(text) || (!text.empty() && text[0] == static_cast<char>(code::LiteralLine))) {
        encoded.assign(1, static_cast<char>(code::LiteralLine));
        encoded += text;
    } else {
        encoded = ShortestEncoding(text);
    }
    return true;
}

// Longest phrase first, left to right (the first entry of that length on a tie).
std::string EncodeTextLineGreedy(std::string_view text) {
    std::string encoded;
    for (size_t i = 0; i < text.size();) {
        int best = -1;
        for (const size_t k : PhrasesStartingWith(text[i])) {
            const std::string_view phrase = PhraseTable[k];
            if (text.substr(i, phrase.size()) == phrase &&
                (best < 0 || phrase.size() > PhraseTable[static_cast<size_t>(best)].size()))
                best = static_cast<int>(k);
        }
        if (best < 0) {
            encoded += text[i++];
        } else {
            encoded += PhraseByte(static_cast<size_t>(best));
            i += PhraseTable[static_cast<size_t>(best)].size();
        }
    }
    return encoded;
}

// A screen-image line: the form marker and the runs, attributes only in the Esc form.
std::string EncodeScreenImageLine(ScreenImageForm form, std::span<const ImageRun> runs) {
    std::string line(1, static_cast<char>(form == ScreenImageForm::Nul ? code::NulForm : code::EscForm));
    for (const ImageRun& run : runs) {
        if (form != ScreenImageForm::Nul) AppendItem(line, run.attribute);
        AppendItem(line, run.character);
        AppendItem(line, run.count);
    }
    return line;
}

}  // namespace quire::encode
