# The viewer for another system, built by a cross compiler in a build of its
# own (an ExternalProject over the same sources with the toolchain's file),
# then bound with the host's quire-bind: quire_windows_viewer(windows-x86_64
# toolchain-windows-x86_64.cmake) gives build/viewers/quire-windows-x86_64.exe
# (unbound) and build/quire.exe (the default manuscript bound into it).
include(ExternalProject)

function(quire_windows_viewer name toolchain)
  set(viewer ${CMAKE_BINARY_DIR}/viewers/quire-${name}.exe)
  ExternalProject_Add(quire_viewer_${name}
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${CMAKE_BINARY_DIR}/cross-${name}
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/${toolchain}
               -DCMAKE_BUILD_TYPE=Release -DQUIRE_TESTS=OFF
    INSTALL_COMMAND ${CMAKE_COMMAND} -E copy_if_different <BINARY_DIR>/quire-unbound.exe ${viewer}
    BUILD_BYPRODUCTS ${viewer}
    # The inner build follows the sources itself; asking it costs a second.
    BUILD_ALWAYS ON)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/quire.exe
    COMMAND quire-bind ${QUIRE_DEFAULT_SOURCE} --viewer ${viewer} -o ${CMAKE_BINARY_DIR}/quire.exe
    DEPENDS quire-bind quire_viewer_${name} ${viewer} ${QUIRE_DEFAULT_SOURCE}
    COMMENT "Binding the default manuscript into quire.exe")
  add_custom_target(quire_bound_${name} ALL DEPENDS ${CMAKE_BINARY_DIR}/quire.exe)
endfunction()
