# Native host build: the logic over the simulated OS, tested under
# AddressSanitizer and UndefinedBehaviorSanitizer, with the export layer
# itself bound to a simulated process.
# Benchmarks want -DDRAVOLIN_SANITIZE=OFF -DCMAKE_BUILD_TYPE=Release in a tree of their own.
option(DRAVOLIN_SANITIZE "Build the host tree with AddressSanitizer and UBSan" ON)
# The fuzzing tree (clang only): the same logic instrumented for libFuzzer.
option(DRAVOLIN_FUZZ "Build the libFuzzer target over hostile sections" OFF)
# The ThreadSanitizer tree: the host tests' concurrency cases only.
option(DRAVOLIN_TSAN "Build the host tree with ThreadSanitizer" OFF)
set(SANITIZE "")
if(DRAVOLIN_TSAN)
  set(SANITIZE -fsanitize=thread -fno-omit-frame-pointer)
elseif(DRAVOLIN_FUZZ)
  set(SANITIZE -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
elseif(DRAVOLIN_SANITIZE)
  set(SANITIZE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
endif()

file(GLOB SIM_SOURCES CONFIGURE_DEPENDS src/platform/sim/*.cpp)
add_library(dravolin_core STATIC ${DRAVOLIN_LOGIC_SOURCES} ${SIM_SOURCES})
target_include_directories(dravolin_core PUBLIC ${DRAVOLIN_PUBLIC_INCLUDES} src)
target_compile_options(dravolin_core PUBLIC ${SANITIZE} -g -Wall -Wextra -Werror)
target_link_options(dravolin_core PUBLIC ${SANITIZE})

if(DRAVOLIN_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  file(GLOB HOST_TESTS CONFIGURE_DEPENDS tests/host/*.cpp tests/host/tool/*.cpp)
  # The operator's tool's pure parts: its JSON reader, snapshots and changes,
  # and its command table, dispatcher and help over the functions of
  # tests/host/tool/tool_stubs.cpp.
  set(CTL_PURE_SOURCES
      tools/dravolinctl/json_reader.cpp tools/dravolinctl/snapshot.cpp tools/dravolinctl/changes.cpp
      tools/dravolinctl/output_format.cpp tools/dravolinctl/edit_distance.cpp tools/dravolinctl/text_escape.cpp
      tools/dravolinctl/command_table.cpp tools/dravolinctl/dispatch.cpp tools/dravolinctl/help.cpp
      tools/dravolinctl/cli.cpp tools/dravolinctl/setting_table.cpp)
  add_executable(host_tests ${HOST_TESTS} ${CTL_PURE_SOURCES} src/exports/exports.cpp)
  target_include_directories(host_tests PRIVATE tools/dravolinctl)
  target_link_libraries(host_tests PRIVATE dravolin_core GTest::gtest_main)
  target_compile_definitions(host_tests PRIVATE DRAVOLIN_DEF_FILE="${PROJECT_SOURCE_DIR}/src/exports/dravolin.def")
  if(DRAVOLIN_TSAN)
    # Threads of one process and processes at once; any report fails the run.
    add_test(NAME tsan.concurrency COMMAND host_tests --gtest_filter=Concurrency*)
    set_tests_properties(tsan.concurrency PROPERTIES ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1 exitcode=66"
                         FAIL_REGULAR_EXPRESSION "ThreadSanitizer")
  else()
    gtest_discover_tests(host_tests TEST_PREFIX "host." DISCOVERY_MODE PRE_TEST)
    include(cmake/lint.cmake)
  endif()
endif()

if(DRAVOLIN_FUZZ)
  add_executable(sections_fuzz fuzz/sections_fuzz.cpp src/exports/exports.cpp tests/host/export_instance.cpp)
  target_include_directories(sections_fuzz PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(sections_fuzz PRIVATE dravolin_core)
  target_link_options(sections_fuzz PRIVATE -fsanitize=fuzzer)
  # A bounded run from the checked-in corpus; new inputs go to the tree's own
  # directory. scripts/fuzz.sh runs it for as long as asked.
  set(DRAVOLIN_FUZZ_RUNS 5000 CACHE STRING "Executions of the fuzz target in the test command")
  file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/corpus)
  add_test(NAME fuzz.hostile_sections
           COMMAND sections_fuzz -runs=${DRAVOLIN_FUZZ_RUNS} -seed=1 -max_len=4096
                   ${PROJECT_BINARY_DIR}/corpus ${PROJECT_SOURCE_DIR}/fuzz/corpus)
  # The tool's JSON reader, with the round trip of what it reads.
  add_executable(status_json_fuzz fuzz/status_json_fuzz.cpp tools/dravolinctl/json_reader.cpp
                 tools/dravolinctl/snapshot.cpp tools/dravolinctl/output_format.cpp)
  target_include_directories(status_json_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/tools/dravolinctl)
  target_link_libraries(status_json_fuzz PRIVATE dravolin_core)
  target_link_options(status_json_fuzz PRIVATE -fsanitize=fuzzer)
  file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/status_json_corpus)
  set(DRAVOLIN_JSON_FUZZ_RUNS 50000 CACHE STRING "Executions of the JSON reader's fuzz target in the test command")
  add_test(NAME fuzz.status_json
           COMMAND status_json_fuzz -runs=${DRAVOLIN_JSON_FUZZ_RUNS} -seed=1 -max_len=8192
                   -dict=${PROJECT_SOURCE_DIR}/fuzz/json.dict
                   ${PROJECT_BINARY_DIR}/status_json_corpus ${PROJECT_SOURCE_DIR}/fuzz/status_json_corpus)
endif()

find_package(benchmark QUIET)
if(benchmark_FOUND)
  add_executable(dravolin_bench bench/host/hot_paths_bench.cpp)
  target_link_libraries(dravolin_bench PRIVATE dravolin_core benchmark::benchmark)
endif()
