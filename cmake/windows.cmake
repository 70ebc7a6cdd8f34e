# The real artefacts for one bitness: Dravolin.dll with its two import
# libraries, the tools, and (with tests) the Wine tests. Everything links
# the compiler runtime statically, so the binaries import only system DLLs.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(DRAVOLIN_BITS 64)
  set(DRAVOLIN_DLLTOOL_MACHINE i386:x86-64)
  set(DRAVOLIN_PE_FORMAT pei-x86-64)
else()
  set(DRAVOLIN_BITS 32)
  set(DRAVOLIN_DLLTOOL_MACHINE i386)
  set(DRAVOLIN_PE_FORMAT pei-i386)
endif()
enable_language(RC)

# Every Windows program of the build runs under Wine in one WoW64 prefix,
# which the 32-bit and the 64-bit trees share.
set(DRAVOLIN_WINEPREFIX ${PROJECT_BINARY_DIR}/wineprefix CACHE PATH "The Wine prefix of the tests")
configure_file(cmake/wine-run.sh.in ${PROJECT_BINARY_DIR}/wine-run.sh @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
configure_file(cmake/wine-test.sh.in ${PROJECT_BINARY_DIR}/wine-test.sh @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_BINARY_DIR}/wine-test.sh)

set(WIN_FLAGS -O2 -Wall -Wextra -Werror -D_WIN32_WINNT=0x0601 -DWIN32_LEAN_AND_MEAN -DNOMINMAX)
# The paths of this machine stay out of the binaries and their debug
# information: the project's root is named /dravolin there (a debugger maps
# it to a checkout: gdb's `set substitute-path /dravolin DIR`).
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=/dravolin)
# The PDB's own records too: the linker's directory, the objects it names
# and the PDB's path are given under the same name (lld's /pdbsourcepath),
# and the .def reaches the linker by a path relative to the build tree.
# (clang 14 still writes each compile's command line into its build-info
# record, and has no switch to leave it out.)
file(RELATIVE_PATH DRAVOLIN_BUILD_FROM_SOURCE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
if(DRAVOLIN_BUILD_FROM_SOURCE MATCHES "^\\.\\.")
  set(DRAVOLIN_BUILD_FROM_SOURCE build)  # a tree outside the checkout
endif()
set(WIN_LINK -static -static-libgcc -static-libstdc++ -Wl,-Xlink=/pdbsourcepath:/dravolin/${DRAVOLIN_BUILD_FROM_SOURCE})

# A VERSIONINFO resource for one binary.
function(dravolin_version_resource target file description type)
  set(DRAVOLIN_RC_FILE ${file})
  set(DRAVOLIN_RC_NAME ${target})
  set(DRAVOLIN_RC_DESCRIPTION ${description})
  set(DRAVOLIN_RC_TYPE ${type})
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${PROJECT_BINARY_DIR}/${target}_version.rc @ONLY)
  target_sources(${target} PRIVATE ${PROJECT_BINARY_DIR}/${target}_version.rc)
endfunction()

# The logic over the real OS, shared by the DLL and the programs built beside it.
file(GLOB WIN32_SOURCES CONFIGURE_DEPENDS src/platform/win32/*.cpp)
add_library(dravolin_core STATIC ${DRAVOLIN_LOGIC_SOURCES} ${WIN32_SOURCES})
target_include_directories(dravolin_core PUBLIC ${DRAVOLIN_PUBLIC_INCLUDES} ${PROJECT_SOURCE_DIR}/src)
target_compile_options(dravolin_core PRIVATE ${WIN_FLAGS})
target_link_libraries(dravolin_core PUBLIC advapi32 user32 version)

add_library(Dravolin SHARED src/exports/exports.cpp src/exports/instance_win32.cpp src/exports/dll_main.cpp)
file(RELATIVE_PATH DRAVOLIN_DEF_FROM_BUILD ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR}/src/exports/dravolin.def)
target_link_options(Dravolin PRIVATE -Wl,${DRAVOLIN_DEF_FROM_BUILD})
set_target_properties(Dravolin PROPERTIES LINK_DEPENDS ${PROJECT_SOURCE_DIR}/src/exports/dravolin.def)
set_target_properties(Dravolin PROPERTIES PREFIX "" IMPORT_PREFIX "lib" IMPORT_SUFFIX ".dll.a"
  VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
target_include_directories(Dravolin PUBLIC "$<BUILD_INTERFACE:${DRAVOLIN_PUBLIC_INCLUDES}>" $<INSTALL_INTERFACE:include>
  PRIVATE src)
target_compile_options(Dravolin PRIVATE ${WIN_FLAGS})
# The image version of the PE header (lld takes it as lld-link's /version).
target_link_options(Dravolin PRIVATE ${WIN_LINK} -Wl,--gc-sections
  -Wl,-Xlink=/version:${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
target_link_libraries(Dravolin PRIVATE dravolin_core)
dravolin_version_resource(Dravolin Dravolin.dll "Dravolin shared protection state" VFT_DLL)

# The import library for Microsoft's toolchain family, from the same .def.
find_program(LLVM_DLLTOOL NAMES llvm-dlltool-14 llvm-dlltool REQUIRED)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/Dravolin.lib
  COMMAND ${LLVM_DLLTOOL} -m ${DRAVOLIN_DLLTOOL_MACHINE} -d ${PROJECT_SOURCE_DIR}/src/exports/dravolin.def
          -l ${PROJECT_BINARY_DIR}/Dravolin.lib
  DEPENDS ${PROJECT_SOURCE_DIR}/src/exports/dravolin.def VERBATIM)
add_custom_target(Dravolin_msvc_import ALL DEPENDS ${PROJECT_BINARY_DIR}/Dravolin.lib)

add_executable(NorvikMng tools/norvikmng/main.cpp)
target_compile_options(NorvikMng PRIVATE ${WIN_FLAGS})
target_link_options(NorvikMng PRIVATE ${WIN_LINK})
target_link_libraries(NorvikMng PRIVATE dravolin_core)
dravolin_version_resource(NorvikMng NorvikMng.exe "Dravolin reference manager service" VFT_APP)

file(GLOB CTL_SOURCES CONFIGURE_DEPENDS tools/dravolinctl/*.cpp)
add_executable(dravolinctl ${CTL_SOURCES})
target_link_libraries(dravolinctl PRIVATE Dravolin dravolin_core)
target_compile_options(dravolinctl PRIVATE ${WIN_FLAGS})
target_link_options(dravolinctl PRIVATE ${WIN_LINK})
dravolin_version_resource(dravolinctl dravolinctl.exe "Dravolin operator's tool" VFT_APP)

# The benchmark of the real DLL under Wine (scripts/bench.sh runs it). Its
# floors are built apart from the library, by a fixed compiler with fixed
# flags (mingw-w64 gcc -O2), so that a change of the library's compiler or
# flags shows in the ratios: BenchFloors.dll, and EmptyDll.dll, the floor of
# the load rows (a DLL with the same imports that does nothing).
find_program(DRAVOLIN_FLOOR_CC NAMES ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32-gcc-posix REQUIRED)
find_program(DRAVOLIN_FLOOR_CXX NAMES ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32-g++-posix REQUIRED)
set(FLOORS ${PROJECT_SOURCE_DIR}/bench/wine/floors)
set(FLOOR_FLAGS -O2 -shared -static)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/BenchFloors.dll
  COMMAND ${DRAVOLIN_FLOOR_CXX} ${FLOOR_FLAGS} -std=c++17 -o ${PROJECT_BINARY_DIR}/BenchFloors.dll ${FLOORS}/floors.cpp
  DEPENDS ${FLOORS}/floors.cpp ${FLOORS}/floors.h VERBATIM)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/EmptyDll.dll
  COMMAND ${DRAVOLIN_FLOOR_CC} ${FLOOR_FLAGS} -o ${PROJECT_BINARY_DIR}/EmptyDll.dll ${FLOORS}/empty_dll.c
          -ladvapi32 -luser32 -lversion
  DEPENDS ${FLOORS}/empty_dll.c VERBATIM)
add_custom_target(bench_floors ALL DEPENDS ${PROJECT_BINARY_DIR}/BenchFloors.dll ${PROJECT_BINARY_DIR}/EmptyDll.dll)
file(GLOB BENCH_SOURCES CONFIGURE_DEPENDS bench/wine/*.cpp bench/wine/rows/*.cpp)
add_executable(dll_bench ${BENCH_SOURCES})
target_include_directories(dll_bench PRIVATE ${DRAVOLIN_PUBLIC_INCLUDES} bench/wine)
target_compile_options(dll_bench PRIVATE ${WIN_FLAGS})
target_link_options(dll_bench PRIVATE ${WIN_LINK})
add_dependencies(dll_bench Dravolin bench_floors)

include(cmake/install.cmake)

if(DRAVOLIN_BUILD_TESTS)
  include(cmake/wine_tests.cmake)
endif()
