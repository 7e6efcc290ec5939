// Program entry, start-up, the command loop and the shutdown.
#include "viewer/startup.h"

namespace quire {

ViewerState Viewer;

}  // namespace quire
