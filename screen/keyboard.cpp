// Command keys, the field editor and its prompt.
#include "screen/keyboard.h"

namespace quire {

KeyboardState Keyboard;

}  // namespace quire
