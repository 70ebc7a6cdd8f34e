# Clang for the *-pc-windows-msvc targets, linking with lld-link: a
# toolchain of Microsoft's family (the import library Dravolin.lib) on
# Debian's LLVM 14.
#   cmake -DCMAKE_TOOLCHAIN_FILE=clang-msvc.cmake -DDRAVOLIN_MSVC_ARCH=x86|x64 ...
# Without a Windows SDK there is no C runtime and no system import library
# here: a program links with -nostdlib, an entry point of its own and import
# libraries that llvm-dlltool makes from a .def file.
set(CMAKE_SYSTEM_NAME Windows)
set(DRAVOLIN_MSVC_ARCH x64 CACHE STRING "x86 or x64")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DRAVOLIN_MSVC_ARCH)  # the trial builds too
if(DRAVOLIN_MSVC_ARCH STREQUAL "x86")
  set(CMAKE_SYSTEM_PROCESSOR X86)
  set(DRAVOLIN_MSVC_TRIPLE i686-pc-windows-msvc)
else()
  set(CMAKE_SYSTEM_PROCESSOR AMD64)
  set(DRAVOLIN_MSVC_TRIPLE x86_64-pc-windows-msvc)
endif()
# C and C++ alike: a project that declares both gets the same family for
# each (CMake would otherwise find the host's GNU C++ compiler).
set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_C_COMPILER_TARGET ${DRAVOLIN_MSVC_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${DRAVOLIN_MSVC_TRIPLE})
set(CMAKE_LINKER lld-link-14)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld")
# No runtime to link a trial program against, and no system libraries to
# add by default.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_C_STANDARD_LIBRARIES "" CACHE STRING "")
set(CMAKE_CXX_STANDARD_LIBRARIES "" CACHE STRING "")
