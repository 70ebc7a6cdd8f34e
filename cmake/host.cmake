# Native host build: the logic over the simulated OS, tested under
# AddressSanitizer and UndefinedBehaviorSanitizer.
# Benchmarks want -DDRAVOLIN_SANITIZE=OFF -DCMAKE_BUILD_TYPE=Release in a tree of their own.
option(DRAVOLIN_SANITIZE "Build the host tree with AddressSanitizer and UBSan" ON)
set(SANITIZE "")
if(DRAVOLIN_SANITIZE)
  set(SANITIZE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
endif()

add_library(dravolin_logic STATIC ${DRAVOLIN_LOGIC_SOURCES} src/platform/sim/sim_os.cpp)
target_include_directories(dravolin_logic PUBLIC include src)
target_compile_options(dravolin_logic PUBLIC ${SANITIZE} -g -Wall -Wextra -Werror)
target_link_options(dravolin_logic PUBLIC ${SANITIZE})

find_package(GTest REQUIRED)
include(GoogleTest)
file(GLOB HOST_TESTS CONFIGURE_DEPENDS tests/host/*.cpp)
add_executable(host_tests ${HOST_TESTS})
target_link_libraries(host_tests PRIVATE dravolin_logic GTest::gtest_main)
gtest_discover_tests(host_tests TEST_PREFIX "host." DISCOVERY_MODE PRE_TEST)

find_package(benchmark QUIET)
if(benchmark_FOUND)
  file(GLOB BENCHES CONFIGURE_DEPENDS bench/*.cpp)
  if(BENCHES)
    add_executable(dravolin_bench ${BENCHES})
    target_link_libraries(dravolin_bench PRIVATE dravolin_logic benchmark::benchmark)
  endif()
endif()
