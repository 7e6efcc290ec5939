// The console: text at a cursor in a current attribute.
#include "screen/console.h"

namespace quire {

ConsoleState Console;

}  // namespace quire
