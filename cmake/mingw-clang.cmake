# What both mingw-w64 targets share: clang and lld for the target, over
# Debian's mingw-w64 runtime (the posix-thread gcc's C++ library and
# winpthreads, linked statically), so that the binaries import system DLLs
# only and each one's debug directory names a PDB written beside it. The
# file of each target sets CMAKE_SYSTEM_PROCESSOR and includes this one.
set(CMAKE_SYSTEM_NAME Windows)
set(DRAVOLIN_TRIPLE ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32)
set(DRAVOLIN_GCC_DIR /usr/lib/gcc/${DRAVOLIN_TRIPLE}/12-posix)
set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_C_COMPILER_TARGET ${DRAVOLIN_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${DRAVOLIN_TRIPLE})
set(CMAKE_RC_COMPILER ${DRAVOLIN_TRIPLE}-windres)
# The GNU tools read and write these PE files as the checks and the SDK expect.
set(CMAKE_OBJDUMP ${DRAVOLIN_TRIPLE}-objdump CACHE FILEPATH "")
set(CMAKE_OBJCOPY ${DRAVOLIN_TRIPLE}-objcopy CACHE FILEPATH "")
set(CMAKE_CXX_FLAGS_INIT "-isystem ${DRAVOLIN_GCC_DIR}/include/c++ -isystem ${DRAVOLIN_GCC_DIR}/include/c++/${DRAVOLIN_TRIPLE} -g -gcodeview")
set(CMAKE_C_FLAGS_INIT "-g -gcodeview")
# --pdb= writes NAME.pdb beside each binary.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld -L${DRAVOLIN_GCC_DIR} -Wl,--pdb= -Wno-unused-command-line-argument")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-fuse-ld=lld -L${DRAVOLIN_GCC_DIR} -Wl,--pdb= -Wno-unused-command-line-argument")
set(CMAKE_C_STANDARD_LIBRARIES "-Wl,-Bstatic -lwinpthread")
set(CMAKE_CXX_STANDARD_LIBRARIES "-Wl,-Bstatic -lwinpthread")
set(CMAKE_FIND_ROOT_PATH /usr/${DRAVOLIN_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
