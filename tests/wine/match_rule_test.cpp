// The match rule's per-process tables against the platform's own calls:
// exhaustively, over every single byte and every lead-trail pair of the
// process's ANSI code page, the fast rule decides as the platform's lowering
// and lead bytes decide, character by character.
#include <cstring>
#include <string>

#include "harness.h"
#include "lists/match_rule.h"
#include "platform/win32/win32_platform.h"

namespace wine_test {
namespace {

// A text lowered character by character with the platform's own calls: a
// lead byte and its trail as one unit. (Lowering a whole text at once
// differs only where a lead byte is followed by a byte that cannot trail
// it: the conversion then changes the text's length.)
std::string PlatformLowered(const std::string& text) {
  std::string out = text;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t unit = IsDBCSLeadByte(static_cast<BYTE>(text[i])) && i + 1 < text.size() ? 2 : 1;
    CharLowerBuffA(out.data() + i, static_cast<DWORD>(unit));
    i += unit;
  }
  return out;
}

// The rule with the platform's own calls: both texts lowered by characters,
// a match beginning only where IsDBCSLeadByte says a character begins.
bool PlatformMatches(const std::string& entry, const std::string& name) {
  if (entry.empty() || entry.size() > name.size()) return false;
  const std::string e = PlatformLowered(entry), n = PlatformLowered(name);
  for (std::size_t i = 0; i + e.size() <= n.size();) {
    if (std::memcmp(n.data() + i, e.data(), e.size()) == 0) return true;
    i += IsDBCSLeadByte(static_cast<BYTE>(name[i])) && i + 1 < name.size() ? 2 : 1;
  }
  return false;
}

void ExpectTablesMatchThePlatform(UINT code_page) {
  ASSERT_EQ(GetACP(), code_page) << "LC_ALL did not give the expected code page";
  dravolin::win32::Locale locale;
  dravolin::AnsiCase ansi(locale);
  long compared = 0;
  long mismatches = 0;
  auto compare = [&](const std::string& entry, const std::string& name) {
    ++compared;
    if (dravolin::ListEntryMatches(ansi, entry.c_str(), name.c_str()) != PlatformMatches(entry, name)) {
      if (++mismatches <= 5)
        ADD_FAILURE() << "entry " << ::testing::PrintToString(entry) << " in " << ::testing::PrintToString(name);
    }
  };
  // Every unit: each single byte, and each lead byte with each trail.
  for (int b = 1; b < 256; ++b) {
    const std::string unit(1, static_cast<char>(b));
    std::string lowered = unit;
    CharLowerBuffA(lowered.data(), 1);
    for (const std::string& entry : {unit, lowered, std::string("Q") + unit}) {
      compare(entry, "Q" + unit + "q");
      compare(entry, "\x83" + unit);
    }
    if (!IsDBCSLeadByte(static_cast<BYTE>(b))) continue;
    for (int t = 1; t < 256; ++t) {
      const std::string pair = unit + static_cast<char>(t);
      std::string pair_lowered = pair;
      CharLowerBuffA(pair_lowered.data(), 2);
      compare(pair, "Q" + pair + "q");
      compare(pair_lowered, "A" + pair + "z");
      compare(std::string(1, static_cast<char>(t)), "Q" + pair + "q");  // never at the trail byte
    }
  }
  std::printf("code page %u: %ld comparisons with the platform's own rule, %ld differ\n", code_page, compared,
              mismatches);
  EXPECT_EQ(mismatches, 0);
}

TEST(LocaleWestern, MatchTablesAgreeWithThePlatformUnderCodePage1252) { ExpectTablesMatchThePlatform(1252); }
TEST(LocaleJapanese, MatchTablesAgreeWithThePlatformUnderCodePage932) { ExpectTablesMatchThePlatform(932); }
TEST(LocaleChinese, MatchTablesAgreeWithThePlatformUnderCodePage936) { ExpectTablesMatchThePlatform(936); }
TEST(LocaleKorean, MatchTablesAgreeWithThePlatformUnderCodePage949) { ExpectTablesMatchThePlatform(949); }
TEST(LocaleTaiwanese, MatchTablesAgreeWithThePlatformUnderCodePage950) { ExpectTablesMatchThePlatform(950); }

}  // namespace
}  // namespace wine_test
