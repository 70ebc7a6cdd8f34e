// The version-info reader: the translation it chooses and the parts it reads.
#include "manager_fixture.h"

namespace dravolin::testing {
namespace {

class VersionInfoTest : public ManagerTest {
 protected:
  // Loads a file with the given translation table for a user language and returns the eight hex
  // digits of the translation the reader picked.
  std::string Chosen(std::uint16_t user, std::initializer_list<std::uint32_t> table) {
    kernel.user_lang = user;
    auto& r = kernel.version_resources["c:\\v.exe"];
    // A test calls this several times for the same path, so strings of the previous table must go
    // first.
    r.clear();
    r["\\VarFileInfo\\Translation"] = Words(table);
    for (std::uint32_t t : table) {
      char key[64];
      // The low word is the language and the high word the code page: 0x04B00409 gives "040904B0".
      // The prefix before those digits is 16 characters long, hence key + 16 below.
      std::snprintf(key, sizeof key, "\\StringFileInfo\\%04X%04X\\ProductVersion", t & 0xFFFF, t >> 16);
      r[key] = Bytes(key + 16);  // the version text names its own translation
    }
    CFileVersionInfo info(p.os.files);
    EXPECT_EQ(info.LoadFromFile("C:\\v.exe"), true);
    return info.GetProductVersion().substr(0, 8);
  }
};

TEST_F(VersionInfoTest, TranslationOrderOfChoice) {
  EXPECT_EQ(Chosen(0x0407, {0x04B00409}), "040904B0") << "English of any region";
  // The primary language is the low ten bits: 0x0807 and 0x0407 both give 0x07, so the second
  // entry wins over the English first one.
  EXPECT_EQ(Chosen(0x0807, {0x04B00409, 0x04E40407}), "040704E4") << "same primary language";
  EXPECT_EQ(Chosen(0x0409, {0x04B00412, 0x04B00000}), "000004B0") << "neutral before the first";
  EXPECT_EQ(Chosen(0x0407, {0x04B00412, 0x04B00407}), "040704B0") << "exact language";
  // 0x0411, 0x0412 and 0x0419 have different primary languages, and the table has neither English
  // nor a neutral entry.
  EXPECT_EQ(Chosen(0x0411, {0x04B00412, 0x04B00419}), "041204B0") << "the first entry";
}

TEST_F(VersionInfoTest, MissingPartsLeaveFieldsEmpty) {
  CFileVersionInfo info(p.os.files);
  EXPECT_EQ(info.LoadFromFile("C:\\none.exe"), false);
  EXPECT_EQ(info.GetProductVersion(), "");
  kernel.version_resources["c:\\short.exe"] = {{"\\", std::vector<std::uint8_t>(40, 1)},
                                               {"\\VarFileInfo\\Translation", Words({0x04B00409})},
                                               {"\\StringFileInfo\\040904B0\\CompanyName", Bytes("Halvex")}};
  EXPECT_EQ(info.LoadFromFile("C:\\short.exe"), true);
  for (std::uint8_t b : info.FixedInfo()) ASSERT_EQ(b, 0) << "a fixed record that is not 52 bytes is ignored";
  EXPECT_EQ(info.Get(VersionString::kCompanyName), "Halvex");
  EXPECT_EQ(info.Get(VersionString::kProductVersion), "");
  kernel.version_resources["c:\\notable.exe"] = {{"\\", std::vector<std::uint8_t>(52, 2)}};
  // The same object is loaded again, so the empty company name below also shows that "Halvex" from
  // the previous load is gone.
  EXPECT_EQ(info.LoadFromFile("C:\\notable.exe"), true);
  EXPECT_EQ(info.FixedInfo()[51], 2);
  EXPECT_EQ(info.Get(VersionString::kCompanyName), "");
}

}  // namespace
}  // namespace dravolin::testing
