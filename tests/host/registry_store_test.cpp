// The registry value store: keys, values, kinds and their result codes.
#include "manager_fixture.h"

namespace dravolin::testing {
namespace {

TEST_F(ManagerTest, RegistryStoreCreatesTheKeyAndReadsBack) {
  EXPECT_EQ(Store("HKEY_LOCAL_MACHINE", 77, nullptr, kValueKindDword), kRegistryDone);
  EXPECT_EQ(kernel.registry[kKey]["qdependexcute"], Words({77}));
  std::int32_t value = 0;
  EXPECT_EQ(LoadValueFromRegistry(p.os.registry, DRAVOLIN_PERSISTED_ROOT, DRAVOLIN_PERSISTED_KEY,
                                  DRAVOLIN_PERSISTED_VALUE, &value, nullptr, kValueKindDword),
            kRegistryDone);
  EXPECT_EQ(value, 77);
  // A missing value is not an error: the load reports done and sets -1. A caller cannot tell this
  // from a stored -1.
  EXPECT_EQ(LoadValueFromRegistry(p.os.registry, DRAVOLIN_PERSISTED_ROOT, DRAVOLIN_PERSISTED_KEY, "Missing", &value,
                                  nullptr, kValueKindDword),
            kRegistryDone);
  EXPECT_EQ(value, -1);
}

// Root names are compared with their case, so the lower-case one counts as a key that cannot be
// opened. A failed load leaves the caller's value as it was, unlike the load of a missing value.
TEST_F(ManagerTest, RegistryStoreResultCodes) {
  EXPECT_EQ(Store("hkey_local_machine", 1, nullptr, kValueKindDword), kKeyUnavailable);
  EXPECT_EQ(Store("HKEY_LOCAL_MACHINE", 1, nullptr, 102), kUnknownValueKind);
  std::int32_t untouched = 5;
  EXPECT_EQ(LoadValueFromRegistry(p.os.registry, "HKEY_LOCAL_MACHINE", "K", "V", &untouched, nullptr, 102),
            kUnknownValueKind);
  kernel.refused_keys.insert(kKey);
  EXPECT_EQ(Store("HKEY_LOCAL_MACHINE", 1, nullptr, kValueKindDword), kKeyUnavailable);
  EXPECT_EQ(LoadValueFromRegistry(p.os.registry, DRAVOLIN_PERSISTED_ROOT, DRAVOLIN_PERSISTED_KEY,
                                  DRAVOLIN_PERSISTED_VALUE, &untouched, nullptr, kValueKindDword),
            kKeyUnavailable);
  EXPECT_EQ(untouched, 5);
  // Sets up the remaining failure: the key now exists and opens, but refuses the write, which has
  // a code of its own.
  kernel.refused_keys.clear();
  kernel.registry_keys.insert(kKey);
  kernel.readonly_keys.insert(kKey);
  EXPECT_EQ(Store("HKEY_LOCAL_MACHINE", 1, nullptr, kValueKindDword), kValueNotWritten);
}

TEST_F(ManagerTest, TextValuesAreAlways256Bytes) {
  ASSERT_EQ(Store("HKEY_CURRENT_USER", 0, "abc", kValueKindText), kRegistryDone);
  const auto& stored = kernel.registry["HKCU\\software\\halvex\\vantaline"]["qdependexcute"];
  ASSERT_EQ(stored.size(), 256u);
  EXPECT_EQ(std::memcmp(stored.data(), "abc\0\0", 5), 0);
  // Text that is too long is cut here, not refused: of 300 characters 255 are kept, so that the
  // 256th byte can hold the terminating zero.
  ASSERT_EQ(Store("HKEY_CURRENT_USER", 0, std::string(300, 't').c_str(), kValueKindText), kRegistryDone);
  char text[256];
  LoadValueFromRegistry(p.os.registry, "HKEY_CURRENT_USER", DRAVOLIN_PERSISTED_KEY, DRAVOLIN_PERSISTED_VALUE, nullptr,
                        text, kValueKindText);
  EXPECT_EQ(std::string(text), std::string(255, 't'));
}

}  // namespace
}  // namespace dravolin::testing
