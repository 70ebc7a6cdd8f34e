# The formatter, the static checker and the complexity bound, as tests: the
# formatter over the whole tree, clang-tidy over the portable logic (the
# host build's compile commands), pmccabe over every function. Each fails
# on any finding.
find_program(CLANG_FORMAT NAMES clang-format-14 clang-format)
find_program(CLANG_TIDY NAMES clang-tidy-14 clang-tidy)
if(CLANG_FORMAT)
  add_test(NAME lint.clang_format COMMAND ${PROJECT_SOURCE_DIR}/scripts/lint.sh format ${CLANG_FORMAT})
  set_tests_properties(lint.clang_format PROPERTIES WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
endif()
if(CLANG_TIDY)
  add_test(NAME lint.clang_tidy COMMAND ${PROJECT_SOURCE_DIR}/scripts/lint.sh tidy ${CLANG_TIDY} ${PROJECT_BINARY_DIR})
  set_tests_properties(lint.clang_tidy PROPERTIES WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
endif()
find_program(PMCCABE NAMES pmccabe)
if(PMCCABE)
  add_test(NAME lint.complexity COMMAND ${PROJECT_SOURCE_DIR}/scripts/lint.sh complexity ${PMCCABE})
  set_tests_properties(lint.complexity PROPERTIES WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
endif()
