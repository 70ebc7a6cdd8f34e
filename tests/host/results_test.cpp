// The codes of the contract: every status and every answer pinned to its
// value by a table written out here (a change of either list shows as a
// difference from it), and each one's meaning reachable and its own.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "dravolin/results.h"

namespace {

// The values the contract fixes, name by name. The seven of the manager's
// pipe cross between builds as well.
const std::map<std::string, int> kPinnedStatuses = {
    {"DRAVOLIN_OK", 0},
    {"DRAVOLIN_FAILED", 1},
    {"DRAVOLIN_LIST_FULL", 2},
    {"DRAVOLIN_LOG_FAILED", -1},
    {"DRAVOLIN_POLICY_1000_TOO_LONG", -100},
    {"DRAVOLIN_POLICY_1002_TOO_LONG", -101},
    {"DRAVOLIN_NULL_WINDOW", 100},
    {"DRAVOLIN_WINDOW_TABLE_FULL", 105},
    {"DRAVOLIN_MANAGER_NO_ANSWER", 50},
    {"DRAVOLIN_MANAGER_NOT_INSTALLED", 1004},
    {"DRAVOLIN_MANAGER_KEY_UNAVAILABLE", 1005},
    {"DRAVOLIN_MANAGER_VALUE_NOT_WRITTEN", 1006},
    {"DRAVOLIN_MANAGER_UNKNOWN_VALUE_KIND", 1008},
    {"DRAVOLIN_MANAGER_MALFORMED", 3001},
    {"DRAVOLIN_MANAGER_REFUSED", 3002},
};
const std::map<std::string, int> kPinnedAnswers = {
    {"DRAVOLIN_LISTED", 0},           {"DRAVOLIN_NOT_LISTED", 1},  {"DRAVOLIN_NOT_REGISTERED", 0},
    {"DRAVOLIN_STILL_REGISTERED", 1}, {"DRAVOLIN_OWNER_FOUND", 1}, {"DRAVOLIN_OWNER_NOT_FOUND", 0},
};

struct Row {
  std::string name;
  int value;
  const char* meaning;
  DravolinAnswerFamily family;
};

#define DRAVOLIN_STATUS_ROW(name, value, meaning) {#name, name, meaning, DRAVOLIN_LIST_TEST_ANSWERS},
#define DRAVOLIN_ANSWER_ROW(family, name, value, meaning) {#name, name, meaning, family},
const Row kStatuses[] = {DRAVOLIN_STATUS_LIST(DRAVOLIN_STATUS_ROW)};
const Row kAnswers[] = {DRAVOLIN_ANSWER_LIST(DRAVOLIN_ANSWER_ROW)};
#undef DRAVOLIN_STATUS_ROW
#undef DRAVOLIN_ANSWER_ROW

template <std::size_t N>
std::map<std::string, int> ValuesOf(const Row (&rows)[N]) {
  std::map<std::string, int> values;
  for (const Row& row : rows) values[row.name] = row.value;
  return values;
}

TEST(Results, EveryStatusAndAnswerHasItsPinnedValue) {
  EXPECT_EQ(ValuesOf(kStatuses), kPinnedStatuses);
  EXPECT_EQ(ValuesOf(kAnswers), kPinnedAnswers);
}

TEST(Results, EveryStatusMeansSomethingOfItsOwn) {
  const std::string unknown = DravolinResultText(0x7fffffff);
  std::set<std::string> meanings;
  for (const Row& row : kStatuses) {
    const std::string meaning = DravolinResultText(row.value);
    EXPECT_NE(meaning, unknown) << row.name;
    EXPECT_TRUE(meanings.insert(meaning).second) << row.name << " shares its meaning";
  }
  for (int value : {3, -2, 51, 3000}) EXPECT_EQ(DravolinResultText(value), unknown) << value;
}

// The two answers of each family mean different things, and a value the
// family does not answer has no meaning.
TEST(Results, EveryAnswerMeansSomethingWithinItsFamily) {
  std::map<DravolinAnswerFamily, std::set<std::string>> meanings;
  for (const Row& row : kAnswers)
    EXPECT_TRUE(meanings[row.family].insert(DravolinAnswerText(row.family, row.value)).second) << row.name;
  EXPECT_EQ(meanings.size(), 3u);
  for (const auto& [family, texts] : meanings) {
    EXPECT_EQ(texts.size(), 2u) << family;
    EXPECT_STREQ(DravolinAnswerText(family, 2), "unknown answer") << family;
  }
  EXPECT_STRNE(DravolinAnswerText(DRAVOLIN_OWNER_TEST_ANSWERS, 1), DravolinAnswerText(DRAVOLIN_LIST_TEST_ANSWERS, 1));
}

}  // namespace
