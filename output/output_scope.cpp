// The output range.
#include "output/output_scope.h"

namespace quire {

OutputRange Range;

}  // namespace quire
