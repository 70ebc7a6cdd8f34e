# Cross-build for 64-bit Windows (mingw-clang.cmake has the toolchain).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-clang.cmake)
