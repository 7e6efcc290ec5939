// Search.
#include "navigation/search.h"

namespace quire {

SearchState Search;

}  // namespace quire
