// Search: a text in the whole manuscript or the current section, case-blind for
// a to z, with its percentage, its marks and its repeat.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace quire {

struct SearchState {
    std::string SearchText;     // at most 80 characters
    std::string SearchPattern;  // UpperCaseText(SearchText)
    bool SearchGlobal = true;
    uint16_t LastHit = 0;
    uint16_t SearchLine = 1;
    uint16_t firstLine = 1, lastLine = 1;  // the range of the last new search
    bool RepeatSearch = false;             // set by R around its FindText
    bool RepeatOnEnter = false;            // Enter repeats the search after an F that found
};
extern SearchState Search;

void FindText();
void ShowSearchFailure();
// The share of the range first..last scanned when the scan reaches line, to the
// nearest whole number (halves away from zero).
int SearchPercent(uint16_t line, uint16_t first, uint16_t last);
uint8_t ProgramMarkWidth(std::string_view text);

}  // namespace quire
