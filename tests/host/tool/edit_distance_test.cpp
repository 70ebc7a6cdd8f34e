#include <gtest/gtest.h>

#include "edit_distance.h"

namespace ctl {
namespace {

TEST(EditDistance, ASwapOfTwoLettersIsOneEdit) {
  EXPECT_EQ(EditDistance("lsit", "list"), 1u);
  EXPECT_EQ(EditDistance("list", "list"), 0u);
  EXPECT_EQ(EditDistance("lst", "list"), 1u);
  EXPECT_EQ(EditDistance("lisst", "list"), 1u);
  EXPECT_EQ(EditDistance("lisy", "list"), 1u);
  EXPECT_EQ(EditDistance("", "set"), 3u);
  EXPECT_EQ(EditDistance("tset", "test"), 1u);
}

TEST(EditDistance, TheNearestCommandWithinTwoEdits) {
  const std::vector<std::string> commands = {"status", "set", "get", "list", "log", "hold", "help"};
  EXPECT_EQ(Nearest("lsit", commands), "list");
  EXPECT_EQ(Nearest("stauts", commands), "status");
  EXPECT_EQ(Nearest("frobnicate", commands), "");
}

}  // namespace
}  // namespace ctl
