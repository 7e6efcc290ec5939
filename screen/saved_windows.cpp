// Saved windows and the cursor.
#include "screen/saved_windows.h"

namespace quire {

SavedWindowsState SavedWindows;

}  // namespace quire
