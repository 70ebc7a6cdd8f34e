# The real artefacts: Dravolin.dll, its import library, the tools and the
# Wine tests. Everything links the compiler runtime statically, so the
# binaries import only system DLLs.
# Every Windows program of the build runs under Wine in the build's own prefix.
set(DRAVOLIN_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
configure_file(cmake/wine-run.sh.in ${CMAKE_BINARY_DIR}/wine-run.sh @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run.sh)

set(WIN_FLAGS -O2 -Wall -Wextra -Werror -D_WIN32_WINNT=0x0601 -DWIN32_LEAN_AND_MEAN -DNOMINMAX)
set(WIN_LINK -static -static-libgcc -static-libstdc++)

# The logic over the real OS, shared by the DLL and the reference manager.
add_library(dravolin_logic_win STATIC ${DRAVOLIN_LOGIC_SOURCES} src/platform/win32/win32_os.cpp)
target_include_directories(dravolin_logic_win PUBLIC include src)
target_compile_options(dravolin_logic_win PRIVATE ${WIN_FLAGS})
target_link_libraries(dravolin_logic_win PUBLIC advapi32 user32 shell32 version)

add_library(Dravolin SHARED src/exports/exports.cpp src/exports/dravolin.def)
set_target_properties(Dravolin PROPERTIES PREFIX "" IMPORT_PREFIX "" IMPORT_SUFFIX ".lib")
target_include_directories(Dravolin PUBLIC include PRIVATE src)
target_compile_options(Dravolin PRIVATE ${WIN_FLAGS})
target_link_options(Dravolin PRIVATE ${WIN_LINK} -Wl,--enable-stdcall-fixup)
target_link_libraries(Dravolin PRIVATE dravolin_logic_win)

add_executable(NorvikMng tools/norvikmng/main.cpp)
target_compile_options(NorvikMng PRIVATE ${WIN_FLAGS})
target_link_options(NorvikMng PRIVATE ${WIN_LINK})
target_link_libraries(NorvikMng PRIVATE dravolin_logic_win)

file(GLOB CTL_SOURCES CONFIGURE_DEPENDS tools/dravolinctl/*.cpp)
add_executable(dravolinctl ${CTL_SOURCES})
target_link_libraries(dravolinctl PRIVATE Dravolin version)
target_compile_options(dravolinctl PRIVATE ${WIN_FLAGS})
target_link_options(dravolinctl PRIVATE ${WIN_LINK})

# GoogleTest from Debian's source package, built for the target.
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
include(GoogleTest)

# The stand-in for "another process" in the Wine tests.
add_executable(dravolin_child tests/wine/child/child.cpp)
target_compile_options(dravolin_child PRIVATE ${WIN_FLAGS})
target_link_options(dravolin_child PRIVATE ${WIN_LINK})
target_include_directories(dravolin_child PRIVATE include tests/wine)

file(GLOB WINE_TESTS CONFIGURE_DEPENDS tests/wine/*.cpp)
add_executable(wine_tests ${WINE_TESTS})
target_include_directories(wine_tests PRIVATE include tests/wine)
target_compile_options(wine_tests PRIVATE -O1 -Wall -Wextra -Werror -D_WIN32_WINNT=0x0601 -DWIN32_LEAN_AND_MEAN -DNOMINMAX)
target_link_options(wine_tests PRIVATE ${WIN_LINK})
target_link_libraries(wine_tests PRIVATE gtest gtest_main)
add_dependencies(wine_tests Dravolin dravolin_child)
# All Wine tests share the named sections of one prefix: they run one at a time.
# Suites named Locale* need a code page or language of their own: Wine takes
# both from LC_ALL when a process starts, so each runs as a test of its own.
gtest_discover_tests(wine_tests TEST_PREFIX "wine." DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 300
  TEST_FILTER "-Locale*"
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  PROPERTIES RESOURCE_LOCK wine_sections)
foreach(locale_case "LocaleWestern:en_US.UTF-8" "LocaleJapanese:ja_JP.UTF-8" "LocaleGerman:de_DE.UTF-8")
  string(REPLACE ":" ";" parts ${locale_case})
  list(GET parts 0 suite)
  list(GET parts 1 lc_all)
  add_test(NAME wine.${suite} COMMAND wine_tests --gtest_filter=${suite}.*
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set_tests_properties(wine.${suite} PROPERTIES RESOURCE_LOCK wine_sections ENVIRONMENT "LC_ALL=${lc_all}")
endforeach()

# The exports must be exactly the .def list, undecorated, and the imports
# system DLLs only.
add_test(NAME wine.artefact.exports_and_imports
  COMMAND ${CMAKE_SOURCE_DIR}/tests/check_artefact.sh $<TARGET_FILE:Dravolin> ${CMAKE_SOURCE_DIR}/src/exports/dravolin.def)

# Executables whose version resources the Wine tests read, built with windres.
enable_language(RC)
add_executable(fixture_no_version tests/wine/fixtures/fixture.c)
file(GLOB VERSION_FIXTURES CONFIGURE_DEPENDS tests/wine/fixtures/*.rc)
foreach(rc ${VERSION_FIXTURES})
  get_filename_component(name ${rc} NAME_WE)
  add_executable(fixture_${name} tests/wine/fixtures/fixture.c ${rc})
  target_link_options(fixture_${name} PRIVATE -static)
  add_dependencies(wine_tests fixture_${name})
endforeach()
add_dependencies(wine_tests fixture_no_version NorvikMng)
