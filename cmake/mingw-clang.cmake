# What both mingw-w64 targets share: clang and lld for the target, over
# Debian's mingw-w64 runtime (the posix-thread gcc's C++ library and
# winpthreads, linked statically), so that the binaries import system DLLs
# only and each one's debug directory names a PDB written beside it. The
# file of each target sets CMAKE_SYSTEM_PROCESSOR and includes this one.
set(CMAKE_SYSTEM_NAME Windows)
set(DRAVOLIN_TRIPLE ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32)
# The mingw-w64 gcc's own C++ library and headers, as that compiler finds
# them (whatever its release): its libstdc++.a names the directory.
find_program(DRAVOLIN_MINGW_GXX NAMES ${DRAVOLIN_TRIPLE}-g++-posix)
if(NOT DRAVOLIN_MINGW_GXX)
  message(FATAL_ERROR "${DRAVOLIN_TRIPLE}-g++-posix is missing: the build takes the C++ library and headers of "
                      "mingw-w64's posix-thread gcc (Debian's g++-mingw-w64-${CMAKE_SYSTEM_PROCESSOR}-posix)")
endif()
execute_process(COMMAND ${DRAVOLIN_MINGW_GXX} -print-file-name=libstdc++.a OUTPUT_VARIABLE DRAVOLIN_LIBSTDCXX
                OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(DRAVOLIN_GCC_DIR "${DRAVOLIN_LIBSTDCXX}" DIRECTORY)
if(NOT EXISTS "${DRAVOLIN_LIBSTDCXX}" OR NOT EXISTS "${DRAVOLIN_GCC_DIR}/include/c++/${DRAVOLIN_TRIPLE}")
  message(FATAL_ERROR "${DRAVOLIN_MINGW_GXX} names no C++ library and headers of its own "
                      "(libstdc++.a: '${DRAVOLIN_LIBSTDCXX}', headers: ${DRAVOLIN_GCC_DIR}/include/c++)")
endif()
set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_C_COMPILER_TARGET ${DRAVOLIN_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${DRAVOLIN_TRIPLE})
set(CMAKE_RC_COMPILER ${DRAVOLIN_TRIPLE}-windres)
# The GNU tools read and write these PE files as the checks and the SDK expect.
set(CMAKE_OBJDUMP ${DRAVOLIN_TRIPLE}-objdump CACHE FILEPATH "")
set(CMAKE_OBJCOPY ${DRAVOLIN_TRIPLE}-objcopy CACHE FILEPATH "")
# One compile gives both debug formats: CodeView for the PDB (Visual Studio,
# WinDbg, winedbg) and DWARF for gdb, which the SDK splits into a .debug
# file beside each binary.
set(DRAVOLIN_DEBUG_FLAGS "-g -gcodeview -gdwarf-4")
# 32-bit code keeps its frame pointers: without unwind tables on i386
# Windows, gdb walks a stack only by them (64-bit code has its .pdata).
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
  string(APPEND DRAVOLIN_DEBUG_FLAGS " -fno-omit-frame-pointer")
endif()
set(CMAKE_CXX_FLAGS_INIT "-isystem ${DRAVOLIN_GCC_DIR}/include/c++ -isystem ${DRAVOLIN_GCC_DIR}/include/c++/${DRAVOLIN_TRIPLE} ${DRAVOLIN_DEBUG_FLAGS}")
set(CMAKE_C_FLAGS_INIT "${DRAVOLIN_DEBUG_FLAGS}")
# --pdb= writes NAME.pdb beside each binary; /pdbaltpath:%_PDB% makes the
# debug directory name it by its file name alone, without the build path.
set(DRAVOLIN_LINK_FLAGS "-fuse-ld=lld -L${DRAVOLIN_GCC_DIR} -Wl,--pdb= -Wl,-Xlink=/pdbaltpath:%_PDB% -Wno-unused-command-line-argument")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${DRAVOLIN_LINK_FLAGS}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${DRAVOLIN_LINK_FLAGS}")
set(CMAKE_C_STANDARD_LIBRARIES "-Wl,-Bstatic -lwinpthread")
set(CMAKE_CXX_STANDARD_LIBRARIES "-Wl,-Bstatic -lwinpthread")
set(CMAKE_FIND_ROOT_PATH /usr/${DRAVOLIN_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
