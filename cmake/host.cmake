# Native host build: the logic over the simulated OS, tested under
# AddressSanitizer and UndefinedBehaviorSanitizer, with the export layer
# itself bound to a simulated process.
# Benchmarks want -DDRAVOLIN_SANITIZE=OFF -DCMAKE_BUILD_TYPE=Release in a tree of their own.
option(DRAVOLIN_SANITIZE "Build the host tree with AddressSanitizer and UBSan" ON)
set(SANITIZE "")
if(DRAVOLIN_SANITIZE)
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
  file(GLOB HOST_TESTS CONFIGURE_DEPENDS tests/host/*.cpp)
  add_executable(host_tests ${HOST_TESTS} src/exports/exports.cpp)
  target_link_libraries(host_tests PRIVATE dravolin_core GTest::gtest_main)
  gtest_discover_tests(host_tests TEST_PREFIX "host." DISCOVERY_MODE PRE_TEST)

  include(cmake/lint.cmake)
endif()

find_package(benchmark QUIET)
if(benchmark_FOUND)
  add_executable(dravolin_bench bench/host/hot_paths_bench.cpp)
  target_link_libraries(dravolin_bench PRIVATE dravolin_core benchmark::benchmark)
endif()
