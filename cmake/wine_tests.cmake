# The Wine tests of one bitness: against the built DLL, loaded by name, with
# child processes and real windows, in the shared WoW64 prefix.

# GoogleTest from Debian's source package, built for the target.
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
include(GoogleTest)

set(WINE_TEST_FLAGS -O1 -Wall -Wextra -Werror -D_WIN32_WINNT=0x0601 -DWIN32_LEAN_AND_MEAN -DNOMINMAX)

# The stand-in for "another process" in the Wine tests.
add_executable(dravolin_child tests/wine/child/child.cpp tests/wine/child/guest_checks.cpp)
target_compile_options(dravolin_child PRIVATE ${WIN_FLAGS})
target_link_options(dravolin_child PRIVATE ${WIN_LINK})
target_include_directories(dravolin_child PRIVATE ${DRAVOLIN_PUBLIC_INCLUDES} src tests/wine)

# The same child beside the previous release's DLL (scripts/reference.sh),
# which it then loads by name: the tests' "process of the other build".
set(DRAVOLIN_REFERENCE_DIR ${PROJECT_BINARY_DIR}/../reference/win${DRAVOLIN_BITS})
add_custom_target(reference_child ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DRAVOLIN_REFERENCE_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:dravolin_child> ${DRAVOLIN_REFERENCE_DIR}/
  DEPENDS dravolin_child VERBATIM)

file(GLOB WINE_TESTS CONFIGURE_DEPENDS tests/wine/*.cpp tests/wine/export_table/*.cpp)
# The tool's JSON reader too: the tests read what the tool prints with it.
add_executable(wine_tests ${WINE_TESTS} tools/dravolinctl/json_reader.cpp tools/dravolinctl/output_format.cpp)
target_include_directories(wine_tests PRIVATE tests/wine tools/dravolinctl)
target_compile_options(wine_tests PRIVATE ${WINE_TEST_FLAGS})
target_link_options(wine_tests PRIVATE ${WIN_LINK})
# The library's own code too, for the tests that compare it with the system.
target_link_libraries(wine_tests PRIVATE gtest gtest_main dravolin_core)
add_dependencies(wine_tests Dravolin dravolin_child reference_child NorvikMng dravolinctl)

# All Wine tests share the named sections of one prefix: they run one at a
# time, across both bitnesses. Suites named Locale* need a code page or
# language of their own: Wine takes both from LC_ALL when a process starts,
# so each runs as a test of its own.
gtest_discover_tests(wine_tests TEST_PREFIX "wine${DRAVOLIN_BITS}." DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 300
  TEST_FILTER "-Locale*:ExportTable*"
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
  PROPERTIES RESOURCE_LOCK wine_sections)
foreach(locale_case "LocaleWestern:en_US.UTF-8" "LocaleJapanese:ja_JP.UTF-8" "LocaleGerman:de_DE.UTF-8"
                    "LocaleChinese:zh_CN.UTF-8" "LocaleKorean:ko_KR.UTF-8" "LocaleTaiwanese:zh_TW.UTF-8")
  string(REPLACE ":" ";" parts ${locale_case})
  list(GET parts 0 suite)
  list(GET parts 1 lc_all)
  add_test(NAME wine${DRAVOLIN_BITS}.${suite} COMMAND wine_tests --gtest_filter=${suite}.*
           WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
  set_tests_properties(wine${DRAVOLIN_BITS}.${suite} PROPERTIES RESOURCE_LOCK wine_sections ENVIRONMENT "LC_ALL=${lc_all}")
endforeach()

# The export table: a row for each export and each option and policy code,
# in one process, each row reported as a test of its own.
add_test(NAME wine${DRAVOLIN_BITS}.ExportTable COMMAND wine_tests --gtest_filter=ExportTable*
         WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
set_tests_properties(wine${DRAVOLIN_BITS}.ExportTable PROPERTIES RESOURCE_LOCK wine_sections)

# The exports must be exactly the .def list, undecorated, the format this
# bitness's, and the imports system DLLs only, without SHELL32.
add_test(NAME wine${DRAVOLIN_BITS}.artefact.exports_and_imports
  COMMAND ${PROJECT_SOURCE_DIR}/tests/check_artefact.sh ${CMAKE_OBJDUMP} $<TARGET_FILE:Dravolin>
          ${PROJECT_SOURCE_DIR}/src/exports/dravolin.def ${DRAVOLIN_PE_FORMAT})

# The matcher's functions each start on a 64-byte line, read from the PDB.
find_program(LLVM_PDBUTIL NAMES llvm-pdbutil-14 llvm-pdbutil)
find_program(LLVM_READOBJ NAMES llvm-readobj-14 llvm-readobj)
add_test(NAME wine${DRAVOLIN_BITS}.artefact.matcher_alignment
  COMMAND ${PROJECT_SOURCE_DIR}/tests/check_matcher_alignment.sh ${LLVM_PDBUTIL} ${PROJECT_BINARY_DIR}/Dravolin.pdb
          $<TARGET_FILE:Dravolin> ${LLVM_READOBJ})

# Executables whose version resources the Wine tests read, built with windres.
add_executable(fixture_no_version tests/wine/fixtures/fixture.c)
file(GLOB VERSION_FIXTURES CONFIGURE_DEPENDS tests/wine/fixtures/*.rc)
foreach(rc ${VERSION_FIXTURES})
  get_filename_component(name ${rc} NAME_WE)
  add_executable(fixture_${name} tests/wine/fixtures/fixture.c ${rc})
  target_link_options(fixture_${name} PRIVATE -static)
  add_dependencies(wine_tests fixture_${name})
endforeach()
add_dependencies(wine_tests fixture_no_version)

# The SDK as consumers meet it: a C and a C++ program built against each
# import library, and against the installed CMake package; both must answer.
foreach(kind msvc gnu installed)
  add_test(NAME wine${DRAVOLIN_BITS}.sdk.consumer_${kind}
           COMMAND ${PROJECT_SOURCE_DIR}/tests/consumer/consume.sh ${kind} ${PROJECT_BINARY_DIR} ${DRAVOLIN_BITS})
  set_tests_properties(wine${DRAVOLIN_BITS}.sdk.consumer_${kind} PROPERTIES RESOURCE_LOCK wine_sections
    PASS_REGULAR_EXPRESSION "consumer: Dravolin [0-9.]+ answered as documented.*consumer \\(C\\+\\+\\): Dravolin [0-9.]+ answered as documented")
endforeach()

# The SDK archive of both bitnesses, once both trees are built (the 64-bit
# tree is built second): unpacked, checked, and used by a consumer and the
# examples of each bitness through find_package alone.
if(DRAVOLIN_BITS EQUAL 64)
  add_test(NAME sdk.archive COMMAND ${PROJECT_SOURCE_DIR}/tests/sdk/archive_test.sh ${PROJECT_BINARY_DIR}/..)
  set_tests_properties(sdk.archive PROPERTIES RESOURCE_LOCK wine_sections
                       PASS_REGULAR_EXPRESSION "holds both bitnesses without debug sections")
endif()
