# The viewer for Linux: the modules as quire_core, the terminal backend
# (platform/terminal, terminfo) and the POSIX files of platform/, linked into
# one static executable.
add_library(quire_core STATIC ${QUIRE_CORE_SOURCES} ${QUIRE_CARRIED_HELP})

file(GLOB QUIRE_TERMINAL_SOURCES CONFIGURE_DEPENDS platform/terminal/*.cpp)
include(platform/terminal/carried.cmake)
add_library(quire_terminal STATIC ${QUIRE_TERMINAL_SOURCES})
# The backend needs terminfo alone (ncurses' tinfo), no curses. Start-up pays
# for no shared library but the C library's: tinfo comes from its static
# archive where the system has it (Debian's libncurses-dev does; it reads the
# same terminfo database as the shared one).
pkg_check_modules(TINFO REQUIRED IMPORTED_TARGET tinfo)
find_library(TINFO_ARCHIVE NAMES libtinfo.a)
if(TINFO_ARCHIVE)
  target_include_directories(quire_terminal PUBLIC ${TINFO_INCLUDE_DIRS})
  target_link_libraries(quire_terminal PUBLIC ${TINFO_ARCHIVE})
else()
  target_link_libraries(quire_terminal PUBLIC PkgConfig::TINFO)
endif()

# The viewer before a manuscript is bound into it: one static executable that
# needs nothing of the reader's system but the kernel.
add_executable(quire-unbound program/main.cpp)
target_link_libraries(quire-unbound PRIVATE quire_core quire_terminal quire_core)
# Unused sections left out: less text to map and fault in at start. The code
# every key runs placed together (see the script).
# (AddressSanitizer's run-time cannot be linked statically: the fuzz build's
# viewer links only the C++ run-time so.)
if(QUIRE_FUZZ)
  target_link_options(quire-unbound PRIVATE -static-libstdc++ -static-libgcc)
else()
  target_link_options(quire-unbound PRIVATE -static)
endif()
target_link_options(quire-unbound PRIVATE -Wl,--gc-sections -Wl,-T,${CMAKE_SOURCE_DIR}/program/key_path.ld)
set_property(TARGET quire-unbound APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/program/key_path.ld)

