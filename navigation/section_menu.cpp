// The section menu.
#include "navigation/section_menu.h"

namespace quire {

MenuState Menu;

}  // namespace quire
