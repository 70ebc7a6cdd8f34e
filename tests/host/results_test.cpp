// Every status code has its meaning, and no two statuses share one.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "dravolin/results.h"

namespace {

TEST(Results, EveryStatusHasAMeaningOfItsOwn) {
// Turns each entry of the lists into a Row holding the constant's name, the constant itself, the
// number the list gives and its meaning. Code and value come from separate places, so they can be
// compared.
#define DRAVOLIN_RESULT_ROW(name, value, meaning) {#name, name, value, meaning},
  struct Row {
    const char* name;
    int code, value;
    const char* meaning;
  };
  const Row statuses[] = {DRAVOLIN_STATUS_LIST(DRAVOLIN_RESULT_ROW)};
  const Row answers[] = {DRAVOLIN_ANSWER_LIST(DRAVOLIN_RESULT_ROW)};
#undef DRAVOLIN_RESULT_ROW
  // A number outside the lists, used to learn the text given for unknown codes.
  const std::string unknown = DravolinResultText(0x7fffffff);
  std::set<int> values;
  std::set<std::string> meanings;
  for (const Row& row : statuses) {
    const std::string meaning = DravolinResultText(row.code);
    EXPECT_EQ(meaning, row.meaning) << row.name;
    EXPECT_NE(meaning, unknown) << row.name;
    EXPECT_TRUE(values.insert(row.code).second) << row.name << " is two statuses";
    EXPECT_TRUE(meanings.insert(meaning).second) << row.name << ": " << meaning;
  }
  // The values the contract fixes, spelled out once more here on purpose.
  const std::pair<int, int> fixed[] = {
      {DRAVOLIN_OK, 0},          {DRAVOLIN_FAILED, 1},        {DRAVOLIN_LIST_FULL, 2},
      {DRAVOLIN_LOG_FAILED, -1}, {DRAVOLIN_NULL_WINDOW, 100}, {DRAVOLIN_WINDOW_TABLE_FULL, 105},
      {DRAVOLIN_LISTED, 0},      {DRAVOLIN_NOT_LISTED, 1},    {DRAVOLIN_STILL_REGISTERED, 1}};
  for (const auto& [code, value] : fixed) EXPECT_EQ(code, value);
  // Answers are checked only against their listed numbers. They may share one with a status, as
  // DRAVOLIN_LISTED and DRAVOLIN_OK are both 0, so the uniqueness checks above leave them out.
  for (const Row& row : answers) EXPECT_EQ(row.code, row.value) << row.name;
  EXPECT_EQ(std::string(DravolinResultText(3)), unknown);
  EXPECT_EQ(std::string(DravolinResultText(-2)), unknown);
}

}  // namespace
