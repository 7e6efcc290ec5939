# The viewer for the Windows console, built by mingw-w64 from the same modules
# with the console backend (platform/windows) in place of the POSIX files of
# platform/, statically: quire.exe needs only the DLLs every Windows has.
set(QUIRE_MANUSCRIPT_SECTION .quire)
# Of platform/'s own files, those that need no POSIX system.
list(FILTER QUIRE_CORE_SOURCES EXCLUDE REGEX "platform/[^/]*\\.cpp$")
add_library(quire_core STATIC ${QUIRE_CORE_SOURCES} ${QUIRE_CARRIED_HELP}
  platform/cp437.cpp platform/output_buffer.cpp)
# The console's names (windows.h) take the wide forms; min and max stay std's.
add_compile_definitions(UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0A00)
# mingw-w64 names POSIX's signal set _sigset_t; the temporary file's holder
# keeps one there (unused: on Windows it holds a lock instead).
add_compile_definitions(sigset_t=_sigset_t)

file(GLOB QUIRE_WINDOWS_SOURCES CONFIGURE_DEPENDS platform/windows/*.cpp)
add_executable(quire-unbound program/main.cpp ${QUIRE_WINDOWS_SOURCES})
target_link_libraries(quire-unbound PRIVATE quire_core winspool)
target_link_options(quire-unbound PRIVATE -static -Wl,--gc-sections)
