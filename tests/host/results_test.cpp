// Every status code has its meaning, and no two statuses share one.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "dravolin/results.h"

namespace {

TEST(Results, EveryStatusHasAMeaningOfItsOwn) {
  const int statuses[] = {DRAVOLIN_OK,
                          DRAVOLIN_FAILED,
                          DRAVOLIN_LIST_FULL,
                          DRAVOLIN_LOG_FAILED,
                          DRAVOLIN_POLICY_1000_TOO_LONG,
                          DRAVOLIN_POLICY_1002_TOO_LONG,
                          DRAVOLIN_NULL_WINDOW,
                          DRAVOLIN_WINDOW_TABLE_FULL,
                          DRAVOLIN_MANAGER_NO_ANSWER,
                          DRAVOLIN_MANAGER_NOT_INSTALLED,
                          DRAVOLIN_MANAGER_KEY_UNAVAILABLE,
                          DRAVOLIN_MANAGER_VALUE_NOT_WRITTEN,
                          DRAVOLIN_MANAGER_UNKNOWN_VALUE_KIND,
                          DRAVOLIN_MANAGER_MALFORMED,
                          DRAVOLIN_MANAGER_REFUSED};
  const std::string unknown = DravolinResultText(0x7fffffff);
  std::set<int> values;
  std::set<std::string> meanings;
  for (int code : statuses) {
    const std::string meaning = DravolinResultText(code);
    EXPECT_NE(meaning, unknown) << code;
    EXPECT_TRUE(values.insert(code).second) << code << " is two statuses";
    EXPECT_TRUE(meanings.insert(meaning).second) << code << ": " << meaning;
  }
  EXPECT_EQ(std::string(DravolinResultText(3)), unknown);
  EXPECT_EQ(std::string(DravolinResultText(-2)), unknown);
}

}  // namespace
