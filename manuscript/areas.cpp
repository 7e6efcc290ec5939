// Access to the manuscript areas: the header's working copy and the chunks.
#include "manuscript/areas.h"

namespace quire {

ManuscriptState Manuscript;

}  // namespace quire
