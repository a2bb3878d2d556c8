# The decoders' libraries (scripts/build_windows) are built over the base
# prefix: its toolchain, with the decoders' own prefix, named by
# QUIREFOLD_WINDOWS_DECODERS, seen by CMake's searches and pkg-config too.
include(${CMAKE_CURRENT_LIST_DIR}/../toolchain-mingw64.cmake)

list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUIREFOLD_WINDOWS_DECODERS)
list(APPEND CMAKE_FIND_ROOT_PATH ${QUIREFOLD_WINDOWS_DECODERS})
set(ENV{PKG_CONFIG_LIBDIR} "${QUIREFOLD_WINDOWS_DECODERS}/lib/pkgconfig:$ENV{PKG_CONFIG_LIBDIR}")
