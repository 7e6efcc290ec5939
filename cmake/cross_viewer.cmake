# The viewer for another target: this source tree configured again with the
# target's toolchain file in a build of its own (the viewer alone), its
# stripped viewer put beside this build's, in the same viewers/ directory.
include(ExternalProject)

# quire_cross_viewer(NAME TOOLCHAIN COMPILER LIBRARY...): builds viewers/quire-NAME
# (quire-NAME.exe for a windows- target) when the compiler and every library
# the target's link needs are installed; otherwise says which is missing and
# builds no viewer for it. QUIRE_CROSS_VIEWERS lists the targets built.
function(quire_cross_viewer name toolchain compiler)
  set(suffix "")
  if(name MATCHES "^windows-")
    set(suffix .exe)
  endif()
  find_program(compiler_${name} ${compiler})
  set(missing "")
  if(NOT compiler_${name})
    set(missing ${compiler})
  endif()
  foreach(library ${ARGN})
    if(NOT EXISTS ${library})
      list(APPEND missing ${library})
    endif()
  endforeach()
  if(missing)
    message(STATUS "No viewer for ${name}: ${missing} missing (make deps installs it)")
    return()
  endif()
  ExternalProject_Add(viewer_${name}
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${CMAKE_BINARY_DIR}/cross/${name}
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${toolchain} -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
               -DCMAKE_INSTALL_PREFIX=${CMAKE_INSTALL_PREFIX} -DQUIRE_VIEWER_ONLY=ON
               -DQUIRE_TARGET=${name} -DQUIRE_VIEWERS_DIR=${QUIRE_VIEWERS_DIR}
    INSTALL_COMMAND ""
    # Its own build decides what is out of date.
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${QUIRE_VIEWERS_DIR}/quire-${name}${suffix})
  set(QUIRE_CROSS_VIEWERS ${QUIRE_CROSS_VIEWERS} ${name} PARENT_SCOPE)
endfunction()
