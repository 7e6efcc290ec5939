// The output range, RangeFirst and RangeLast: one pair of line numbers that
// the output commands and the search share.
#include "output/output_scope.h"

namespace quire {

OutputRange Range;

}  // namespace quire
