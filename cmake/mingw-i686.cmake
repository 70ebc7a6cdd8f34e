# Cross-build for 32-bit Windows (mingw-clang.cmake has the toolchain).
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-clang.cmake)
