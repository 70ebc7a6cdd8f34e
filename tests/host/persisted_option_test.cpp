// Option 1012: the registry first, the manager where the registry refuses.
#include "manager_fixture.h"

namespace dravolin::testing {
namespace {

// Pins the 1824 bytes of a set request, then checks how a get differs from it.
TEST_F(ManagerTest, OptionRequestIsLaidOutByteForByte) {
  InstallManager();
  ServeManager(0);
  // Closes the registry path, so the set has to send the request that is examined below.
  kernel.refused_keys.insert(kKey);
  SetProtectOption(p.state, 1012, 0x11223344);
  const auto* b = reinterpret_cast<const std::uint8_t*>(&last_request);
  std::vector<std::uint8_t> expected(1824, 0);
  auto put = [&](std::size_t at, const std::vector<std::uint8_t>& bytes) {
    std::copy(bytes.begin(), bytes.end(), expected.begin() + static_cast<long>(at));
  };
  put(0, Words({2009, 0, 100, 0x11223344, 50}));
  // Texts begin at 20, 280 and 540, which gives each 260 bytes; the rest of each field must be
  // zero.
  put(20, Bytes("HKEY_LOCAL_MACHINE"));
  put(280, Bytes("Software\\Halvex\\Vantaline"));
  put(540, Bytes("QDependExcute"));
  put(1820, Words({2017}));
  EXPECT_EQ(std::vector<std::uint8_t>(b, b + 1824), expected);
  GetProtectOption(p.state, 1012);
  EXPECT_EQ(last_request.Command, 2010);
  EXPECT_EQ(last_request.IntValue, 0);
}

TEST_F(ManagerTest, PersistedOptionUsesTheRegistryWhenItCan) {
  InstallManager();
  // 99 would appear in the results if a call went to the manager while the registry works.
  ServeManager(99);
  EXPECT_EQ(GetProtectOption(p.state, 1012), -1) << "key created, value missing";
  EXPECT_TRUE(kernel.registry_keys.count(kKey));
  SetProtectOption(p.state, 1012, 41);
  EXPECT_EQ(GetProtectOption(p.state, 1012), 41);
  EXPECT_EQ(kernel.pipe_calls, 0);
  // The section must stay identical, since this option has no slot there.
  const std::string before(reinterpret_cast<char*>(p.state.AttachForCaller<MainSegment>()), sizeof(MainSegment));
  SetProtectOption(p.state, 1012, 42);
  EXPECT_EQ(before, std::string(reinterpret_cast<char*>(p.state.AttachForCaller<MainSegment>()), sizeof(MainSegment)));
}

// A refused key sends both directions through the pipe, one exchange each, and the get returns the
// manager's 99.
TEST_F(ManagerTest, RefusedKeyGoesToTheManager) {
  InstallManager();
  ServeManager(99);
  kernel.refused_keys.insert(kKey);
  EXPECT_EQ(GetProtectOption(p.state, 1012), 99);
  SetProtectOption(p.state, 1012, 5);
  EXPECT_EQ(kernel.pipe_calls, 2);
  EXPECT_EQ(last_request.IntValue, 5);
}

TEST_F(ManagerTest, UnwritableValueGoesToTheManager) {
  InstallManager();
  ServeManager(0);
  // The key exists and opens, so it is the rejected write that makes the set turn to the manager.
  kernel.registry_keys.insert(kKey);
  kernel.readonly_keys.insert(kKey);
  SetProtectOption(p.state, 1012, 6);
  EXPECT_EQ(kernel.pipe_calls, 1);
  EXPECT_EQ(last_request.Command, 2009);
}

}  // namespace
}  // namespace dravolin::testing
