#include <cstring>
#include <string>

#include "fixture.h"
#include "protect/scalar_settings.h"

namespace dravolin::testing {
namespace {

class ScalarSettingsTest : public OneProcessTest {
 protected:
};

TEST_F(ScalarSettingsTest, SetPieceChangesExactlyItsFourBytes) {
  std::string before(reinterpret_cast<char*>(&main()), sizeof(MainSegment));
  ASSERT_EQ(SetPiece(p.state, 7), DRAVOLIN_OK);
  std::string after(reinterpret_cast<char*>(&main()), sizeof(MainSegment));
  for (std::size_t i = 0; i < before.size(); ++i) {
    // The four bytes of the piece. A change anywhere else means that the setter spilled over or
    // that the layout moved.
    if (i >= 392712 && i < 392716) continue;
    ASSERT_EQ(before[i], after[i]) << "offset " << i;
  }
  EXPECT_EQ(GetPiece(p.state), 7);
}

struct TextField {
  const char* name;
  std::int32_t (*set)(LibraryState&, const char*);
  std::int32_t (*get)(LibraryState&, char*);
  std::size_t capacity;
  std::size_t offset;
};
void PrintTo(const TextField& f, std::ostream* os) { *os << f.name; }

const TextField kTextFields[] = {
    {"ClipboardOwner", SetClipboardOwner, GetClipboardOwner, 2000, 421848},
    {"Domain", SetDomain, GetDomain, 260, 423848},
    {"ImagePath", SetImagePath, GetImagePath, 4096, 416728},
};

class TextFieldTest : public ScalarSettingsTest, public ::testing::WithParamInterface<TextField> {};

TEST_P(TextFieldTest, LongestTextFitsAndOneMoreIsRefused) {
  const TextField& f = GetParam();
  const std::string longest(f.capacity - 1, 'a');
  ASSERT_EQ(f.set(p.state, longest.c_str()), 0);
  // As many characters as the field has bytes, which leaves no room for the zero. For Domain, 259
  // characters fit and 260 are refused.
  const std::string too_long(f.capacity, 'b');
  EXPECT_EQ(f.set(p.state, too_long.c_str()), 1);
  std::string out(f.capacity, '?');
  ASSERT_EQ(f.get(p.state, out.data()), 0);
  EXPECT_EQ(std::string(out.c_str()), longest) << "the refused text left the old one in place";
}

TEST_P(TextFieldTest, NullPointersAreRefused) {
  const TextField& f = GetParam();
  ASSERT_EQ(f.set(p.state, "kept"), 0);
  EXPECT_EQ(f.set(p.state, nullptr), 1);
  EXPECT_EQ(f.get(p.state, nullptr), 1);
  char out[4096];
  f.get(p.state, out);
  EXPECT_STREQ(out, "kept");
}

TEST_P(TextFieldTest, UnterminatedFieldIsReadWithinItsWidth) {
  const TextField& f = GetParam();
  auto* field = reinterpret_cast<char*>(&main()) + f.offset;
  std::memset(field, 'z', f.capacity);  // a foreign writer left no terminating zero
  // The 16 extra bytes are guards. The getter has to stop at the capacity and end the text itself,
  // as the field no longer does.
  std::string out(f.capacity + 16, '#');
  ASSERT_EQ(f.get(p.state, out.data()), 0);
  EXPECT_EQ(std::strlen(out.c_str()), f.capacity - 1);
  EXPECT_EQ(out[f.capacity], '#') << "nothing written past the field's capacity";
}

TEST_P(TextFieldTest, ShorterTextReplacesLongerOne) {
  const TextField& f = GetParam();
  ASSERT_EQ(f.set(p.state, "eleven-char"), 0);
  ASSERT_EQ(f.set(p.state, "four"), 0);
  char out[4096];
  f.get(p.state, out);
  EXPECT_STREQ(out, "four");
}

INSTANTIATE_TEST_SUITE_P(Fields, TextFieldTest, ::testing::ValuesIn(kTextFields),
                         [](const auto& info) { return std::string(info.param.name); });

// Clearing differs by field: Domain is zeroed throughout, while ImagePath keeps its old characters
// behind a zero first byte, such as the colon of "C:".
TEST_F(ScalarSettingsTest, EmptyDomainZeroesTheFieldAndEmptyImagePathOnlyItsFirstByte) {
  SetDomain(p.state, "example.org");
  SetImagePath(p.state, "C:\\image.png");
  ASSERT_EQ(SetDomain(p.state, ""), DRAVOLIN_OK);
  ASSERT_EQ(SetImagePath(p.state, ""), DRAVOLIN_OK);
  for (char c : main().Domain) ASSERT_EQ(c, 0);
  EXPECT_EQ(main().ImagePath[0], 0);
  EXPECT_EQ(main().ImagePath[1], ':');
}

TEST_F(ScalarSettingsTest, IsOwnerProcessMe) {
  const char* path = "C:\\Program Files\\Vendor\\Console.exe";
  SetPiece(p.state, 0);  // attach
  // An owner name matches as a part of the path and with its case. An empty name is part of any
  // path, so it matches too, and a count of zero or less means that no name is looked at.
  struct Case {
    const char* slot0;
    std::int32_t count;
    std::int32_t expected;
  } cases[] = {
      {"Console", 1, 1}, {"console", 1, 0}, {"", 1, 1}, {"Console", 0, 0}, {"Console", -4, 0},
  };
  for (const Case& c : cases) {
    std::strcpy(main().OwnerNames[0].Text, c.slot0);
    main().OwnerCount = c.count;
    EXPECT_EQ(IsOwnerProcessMe(p.state, path), c.expected) << c.slot0 << " count " << c.count;
  }
}

TEST_F(ScalarSettingsTest, IsOwnerProcessMeWithGarbageOwnerTable) {
  SetPiece(p.state, 0);
  std::memset(main().OwnerNames, 'q', sizeof main().OwnerNames);  // no terminators anywhere
  // Far more than the table holds, so the scan has to be bounded by the table and not by the
  // count. Each name has to end at its field's width, and a path of 300 q's is long enough to
  // contain one.
  main().OwnerCount = 100000;
  EXPECT_EQ(IsOwnerProcessMe(p.state, "no match here"), 0);
  EXPECT_EQ(IsOwnerProcessMe(p.state, std::string(300, 'q').c_str()), 1);
  EXPECT_EQ(IsOwnerProcessMe(p.state, nullptr), 0);
}

// The writer stores an entry that would match "app.exe". The fresh process still answers 0,
// because the check uses only a segment it already holds, which is why the tests above call
// SetPiece first.
TEST_F(ScalarSettingsTest, IsOwnerProcessMeNeverAttaches) {
  Process& writer = Spawn();
  SetPiece(writer.state, 0);
  std::strcpy(writer.state.AttachForCaller<MainSegment>()->OwnerNames[0].Text, "app");
  writer.state.AttachForCaller<MainSegment>()->OwnerCount = 1;
  Process& fresh = Spawn();
  EXPECT_EQ(IsOwnerProcessMe(fresh.state, "app.exe"), 0);
  EXPECT_EQ(fresh.state.Held<MainSegment>(), nullptr);
}

}  // namespace
}  // namespace dravolin::testing
