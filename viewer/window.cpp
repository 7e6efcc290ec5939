// The text window and its movements.
#include "viewer/window.h"

namespace quire {

WindowState Window;

}  // namespace quire
