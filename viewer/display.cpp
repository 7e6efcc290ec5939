// Display set-up and colour schemes.
#include "viewer/display.h"

namespace quire {

ColourRoles Colours;
DisplayState Display;

}  // namespace quire
