// The output range and the question that sets it: one pair of line numbers
// that the output commands and the search share, each setting it before it
// works through the lines.
#pragma once
#include <cstdint>

namespace quire {

struct OutputRange {
    uint16_t RangeFirst = 1;
    uint16_t RangeLast = 1;
};
extern OutputRange Range;

// Asks for the whole manuscript, the section or the screen. PromptKey is 27
// when the reader cancelled (the range is then untouched), 0 otherwise.
void OutputScope();

}  // namespace quire
