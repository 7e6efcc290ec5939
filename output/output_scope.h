// The range of lines that output commands and the search work on.
#pragma once
#include <cstdint>

namespace quire {

struct OutputRange {
    uint16_t RangeFirst = 1;
    uint16_t RangeLast = 1;
};
extern OutputRange Range;

}  // namespace quire
