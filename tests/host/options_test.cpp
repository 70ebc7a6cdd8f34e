#include <cstring>
#include <string>

#include "document/qmv_settings.h"
#include "fixture.h"
#include "lists/name_lists.h"
#include "manager/options.h"
#include "protect/protected_processes.h"

namespace dravolin::testing {
namespace {

class OptionsTest : public OneProcessTest {
 protected:
  void Set(std::int32_t code, std::int32_t value) { SetProtectOption(p.state, code, value); }
  std::int32_t Get(std::int32_t code) { return GetProtectOption(p.state, code); }
};

// Codes 1003, 1011 and 1012 are left out because they are not plain slots.
TEST_F(OptionsTest, PlainSlotsLieAtTheirOffsets) {
  const struct {
    std::int32_t code;
    std::size_t offset;
  } slots[] = {{1000, 425932}, {1001, 425936}, {1002, 425940}, {1004, 425844}, {1005, 425840}, {1006, 425924},
               {1007, 425920}, {1008, 425916}, {1009, 425912}, {1010, 425908}, {1013, 425888}, {1014, 425884},
               {1015, 425880}, {1016, 425876}, {1017, 425872}, {1018, 425868}, {1019, 425864}, {1020, 425860}};
  std::int32_t value = 100;
  for (const auto& s : slots) {
    // Each code gets its own value, from 101 upward, so a value left by another code cannot pass
    // for the right one.
    Set(s.code, ++value);
    std::int32_t stored;
    std::memcpy(&stored, reinterpret_cast<const char*>(&main()) + s.offset, 4);
    EXPECT_EQ(stored, value) << s.code;
    EXPECT_EQ(Get(s.code), value) << s.code;
  }
}

TEST_F(OptionsTest, UnknownCodesChangeNothing) {
  const std::string before(reinterpret_cast<char*>(&main()), sizeof(MainSegment));
  for (std::int32_t code : {999, 1021, 0, -1}) Set(code, 5);
  EXPECT_EQ(before, std::string(reinterpret_cast<char*>(&main()), sizeof(MainSegment)));
  EXPECT_EQ(Get(999), 0);
  EXPECT_EQ(Get(1021), 0);
  EXPECT_EQ(Get(1003), 0);
}

TEST_F(OptionsTest, ResetZeroesMainAndQmvButNotTheOthers) {
  // Puts data into several sections first, so that the zeros found after the reset mean something.
  AddDepend(p.state, kernel.StartProcess(), 1);
  Set(1005, 3);
  SetQmvPolicy(p.state, 1003, 9, nullptr);
  InsertName(p.state, NameList::kInjectExcept, "kept.exe");
  Set(1003, 12345);
  const auto* m = reinterpret_cast<const std::uint8_t*>(&main());
  for (std::size_t i = 0; i < sizeof(MainSegment); ++i) ASSERT_EQ(m[i], 0) << i;
  const auto* q = reinterpret_cast<const std::uint8_t*>(p.state.AttachForCaller<QmvSegment>());
  for (std::size_t i = 0; i < sizeof(QmvSegment); ++i) ASSERT_EQ(q[i], 0) << i;
  EXPECT_EQ(main().DefaultProtect, 0) << "0 after a reset, not the 1 of creation";
  EXPECT_EQ(IsNameListed(p.state, NameList::kInjectExcept, "kept.exe"), DRAVOLIN_LISTED);
}

// Only a change between off and on has an effect; positive values are on, while zero and negative
// ones are off. Turning on saves 1008 as 8, so the later 70 is replaced by 8 when -3 turns the
// switch off.
TEST_F(OptionsTest, SwitchSavesAndRestores) {
  Set(1008, 8);
  Set(1009, 9);
  Set(1010, 10);
  Set(1011, 1);
  EXPECT_EQ(main().SavedOption1008, 8);
  Set(1008, 70);
  Set(1011, 1);  // already on: nothing, the saved copies stay
  EXPECT_EQ(main().SavedOption1008, 8);
  Set(1011, 5);
  EXPECT_EQ(Get(1011), 1) << "already on: the stored value stays";
  Set(1011, -3);
  EXPECT_EQ(Get(1008), 8);
  EXPECT_EQ(Get(1009), 9);
  EXPECT_EQ(Get(1011), -3);
  const std::string before(reinterpret_cast<char*>(&main()), sizeof(MainSegment));
  // The switch holds -3, which is already off, so not even the stored value changes to 0.
  Set(1011, 0);  // already off
  EXPECT_EQ(before, std::string(reinterpret_cast<char*>(&main()), sizeof(MainSegment)));
}

TEST_F(OptionsTest, UnattachableSectionDoesNothing) {
  // An object of another kind takes the section's name before q starts, so q cannot attach.
  kernel.CreateForeignObject(DRAVOLIN_MAIN_SECTION_NAME);
  Process& q = Spawn();
  SetProtectOption(q.state, 1012, 5);
  EXPECT_TRUE(kernel.registry.empty()) << "1012 is refused too";
  EXPECT_EQ(GetProtectOption(q.state, 1005), 0);
}

}  // namespace
}  // namespace dravolin::testing
