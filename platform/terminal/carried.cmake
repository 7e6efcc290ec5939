# The terminal descriptions the viewer carries for the common families, taken
# from this system's own compiled terminfo entries when the build is
# configured: a source file of their bytes among the terminal backend's
# sources (compiled terminfo is the same on every architecture).
set(QUIRE_CARRIED_TYPES xterm-256color screen-256color tmux-256color rxvt linux vt220)
set(QUIRE_CARRIED_SOURCE ${CMAKE_BINARY_DIR}/carried_descriptions.cpp)
set(arrays "")
set(table "")
foreach(type IN LISTS QUIRE_CARRIED_TYPES)
  string(SUBSTRING ${type} 0 1 letter)
  find_file(QUIRE_TERMINFO_${type} NAMES ${letter}/${type}
    PATHS /etc/terminfo /lib/terminfo /usr/share/terminfo /usr/lib/terminfo NO_DEFAULT_PATH REQUIRED)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QUIRE_TERMINFO_${type}})
  file(READ ${QUIRE_TERMINFO_${type}} bytes HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n    "
         bytes "${bytes}")
  string(MAKE_C_IDENTIFIER ${type} name)
  string(APPEND arrays "const unsigned char Compiled_${name}[] = {\n    ${bytes}\n};\n")
  string(APPEND table "    {\"${type}\", Compiled_${name}},\n")
endforeach()
file(CONFIGURE OUTPUT ${QUIRE_CARRIED_SOURCE} CONTENT [[
// The compiled terminfo entries the viewer carries, made when the build was
// configured from the entries of the system it was built on.
#include "platform/terminal/description.h"

namespace quire::terminal {

namespace {

@arrays@
const CarriedDescription Carried[] = {
@table@};

}  // namespace

const std::span<const CarriedDescription> CarriedDescriptions = Carried;

}  // namespace quire::terminal
]] @ONLY)
list(APPEND QUIRE_TERMINAL_SOURCES ${QUIRE_CARRIED_SOURCE})
