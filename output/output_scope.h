// The output range: one pair of line numbers that the output commands and
// the search share, each setting it before it works through the lines.
#pragma once
#include <cstdint>

namespace quire {

struct OutputRange {
    uint16_t RangeFirst = 1;
    uint16_t RangeLast = 1;
};
extern OutputRange Range;

}  // namespace quire
