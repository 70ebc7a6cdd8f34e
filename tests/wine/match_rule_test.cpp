// The match rule against a reference that shares nothing with the
// library's lowering: each character of a text, as the code page reads it,
// lowered by itself through Unicode (MB_ERR_INVALID_CHARS, CharLowerBuffW,
// back), and bytes that are no character kept as they are. Checked three
// ways: the library's own code over every single byte and every two-byte
// sequence of the code page; the built DLL through its exports on the
// minimal cases that tell a default character from a kept byte; and the DLL
// over random tables with lone lead bytes and pairs that are no character.
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "api.h"
#include "dravolin/results.h"
#include "lists/match_rule.h"
#include "platform/win32/win32_platform.h"

namespace wine_test {
namespace {

bool IsLead(char c) { return IsDBCSLeadByte(static_cast<BYTE>(c)) != FALSE; }

// One character lowered by itself; what does not convert, either way, stays.
std::string LowerThroughUnicode(const std::string& character) {
  WCHAR wide[4];
  const int units =
      MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, character.data(), static_cast<int>(character.size()), wide, 4);
  if (units <= 0) return character;
  CharLowerBuffW(wide, static_cast<DWORD>(units));
  char back[8];
  BOOL used_default = FALSE;
  const int n = WideCharToMultiByte(CP_ACP, 0, wide, units, back, sizeof back, nullptr, &used_default);
  if (n != static_cast<int>(character.size()) || used_default) return character;
  return std::string(back, static_cast<std::size_t>(n));
}

// A text lowered character by character, with where each character begins.
struct Lowered {
  std::string bytes;
  std::vector<bool> starts;
};
Lowered LowerText(const std::string& text) {
  Lowered out;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t unit = IsLead(text[i]) && i + 1 < text.size() ? 2 : 1;
    const std::string lowered = LowerThroughUnicode(text.substr(i, unit));
    for (std::size_t k = 0; k < unit; ++k) out.starts.push_back(k == 0);
    out.bytes += lowered;
    i += unit;
  }
  return out;
}

// The rule: the lowered entry occurs in the lowered name where a character begins.
bool ReferenceMatches(const std::string& entry, const std::string& name) {
  if (entry.empty()) return false;
  const Lowered e = LowerText(entry), n = LowerText(name);
  for (std::size_t p = 0; p + e.bytes.size() <= n.bytes.size(); ++p)
    if (n.starts[p] && n.bytes.compare(p, e.bytes.size(), e.bytes) == 0) return true;
  return false;
}

// The platform's lowering of a whole text at once (bytes that are no
// character become the default character): the texts that such a lowering
// would wrongly call equal.
std::string LoweredWhole(const std::string& text) {
  std::string out = text;
  CharLowerBuffA(out.data(), static_cast<DWORD>(out.size()));
  return out;
}

void ExpectAgreementOnEveryCharacter(UINT code_page) {
  ASSERT_EQ(GetACP(), code_page) << "LC_ALL did not give the expected code page";
  dravolin::win32::Locale locale;
  dravolin::AnsiCase ansi(locale);
  long compared = 0;
  long differ = 0;
  auto compare = [&](const std::string& entry, const std::string& name) {
    ++compared;
    if (dravolin::ListEntryMatches(ansi, entry.c_str(), name.c_str()) != ReferenceMatches(entry, name) && ++differ <= 5)
      ADD_FAILURE() << "entry " << ::testing::PrintToString(entry) << " in " << ::testing::PrintToString(name);
  };
  for (int b = 1; b < 256; ++b) {
    const std::string unit(1, static_cast<char>(b));
    for (const std::string& entry : {unit, LowerThroughUnicode(unit), LoweredWhole(unit), "Q" + unit}) {
      compare(entry, "Q" + unit + "q");
      compare(entry, "\x83" + unit);
      compare(entry, unit);  // a lead byte alone at the end of the name
    }
    if (!IsLead(unit[0])) continue;
    for (int t = 1; t < 256; ++t) {
      const std::string pair = unit + static_cast<char>(t);
      compare(pair, "Q" + pair + "q");
      compare(LowerThroughUnicode(pair), "A" + pair + "z");
      compare(pair, "Q" + LoweredWhole(pair) + "q");  // the default character is not the pair
      compare(LoweredWhole(pair), "Q" + pair + "q");
      compare(unit, "Q" + pair + "q");                                  // a lead byte alone begins the pair
      compare(std::string(1, static_cast<char>(t)), "Q" + pair + "q");  // never at the trail byte
    }
  }
  std::printf("code page %u: %ld comparisons with the reference, %ld differ\n", code_page, compared, differ);
  EXPECT_EQ(differ, 0);
}

// The cases that tell the default character from a kept byte, through the
// DLL's exports: the document-name list, entry inserted, name tested.
struct ExportCase {
  UINT code_page;
  const char* entry;
  const char* name;
  int32_t answer;
};
const ExportCase kExportCases[] = {
    {936, "?",
     "a\x81\x7f"
     "b",
     DRAVOLIN_NOT_LISTED},  // 0x81 0x7F is no character; it is not '?'
    {936, "\x81\x7f", "\x82\x7f", DRAVOLIN_NOT_LISTED},
    {936, "\x81\x7f", "x\x81\x7fy", DRAVOLIN_LISTED},
    {936, "\xb0", "\xb0\xa1", DRAVOLIN_LISTED},          // a lead byte alone at the end begins the character
    {936, "\xa3\xc1", "\xa3\xe1", DRAVOLIN_LISTED},      // full-width A lowered to full-width a
    {932, "\x84\xed", "\x81\x45", DRAVOLIN_NOT_LISTED},  // unassigned, not the default character
    {932, "\x84\xed", "\x84\xed", DRAVOLIN_LISTED},
    {932, "\xec", "\xec\x9f", DRAVOLIN_LISTED},
    {932, "\x82\x60", "\x82\x81", DRAVOLIN_LISTED},
    {949, "?", "\x81\x20", DRAVOLIN_NOT_LISTED},
    {950, "?", "\x81\x30", DRAVOLIN_NOT_LISTED},
    {1252, "\xc4", "\xe4", DRAVOLIN_LISTED},
};

void ExpectExportCases(UINT code_page) {
  ASSERT_EQ(GetACP(), code_page);
  Api api;
  for (const ExportCase& c : kExportCases) {
    if (c.code_page != code_page) continue;
    ASSERT_EQ(api.QMVInsertProtectDocumentName(c.entry), DRAVOLIN_OK);
    EXPECT_EQ(api.QMVIsDocumentName(c.name), c.answer) << "entry " << ::testing::PrintToString(std::string(c.entry))
                                                       << " name " << ::testing::PrintToString(std::string(c.name));
    EXPECT_EQ(ReferenceMatches(c.entry, c.name), c.answer == DRAVOLIN_LISTED) << "the reference disagrees";
    api.QMVEarseProtectDocumentName(c.entry);
  }
}

// Random texts of the code page: ASCII of both cases, lead bytes with any
// byte after them (trail or not), lone lead bytes at the ends.
class Texts {
 public:
  explicit Texts(std::uint32_t seed) : random_(seed) {}
  std::string Draw(std::size_t length) {
    static const char kAscii[] = "abAB.\\?-x";
    std::string s;
    while (s.size() < length) {
      switch (Pick(4)) {
        case 0:
          s += kAscii[Pick(sizeof kAscii - 1)];
          break;
        case 1:
          s += static_cast<char>(0x81 + Pick(0x7E));  // a lead byte in most double-byte pages
          s += static_cast<char>(1 + Pick(255));      // and anything after it
          break;
        case 2:
          s += static_cast<char>(0x80 + Pick(128));
          break;
        default:
          s += static_cast<char>(0x3F + Pick(0x40));  // '?' and the low trail range
      }
    }
    s.resize(length);
    if (Pick(3) == 0) s.back() = static_cast<char>(0x81 + Pick(0x7E));
    return s;
  }
  int Pick(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }

 private:
  std::mt19937 random_;
};

// Entries written into the document-name list directly, as any writer of
// the section may, and names tested through the export.
void ExpectRandomTablesThroughTheExports(UINT code_page) {
  ASSERT_EQ(GetACP(), code_page);
  Api api;
  api.AttachAll();
  NamedView<QmvSegment> qmv(DRAVOLIN_QMV_SECTION_NAME);
  ASSERT_TRUE(qmv);
  Texts texts(code_page);
  long tested = 0, listed = 0;
  for (int table = 0; table < 40; ++table) {
    std::vector<std::string> entries;
    const int count = 1 + texts.Pick(24);
    std::memset(qmv->QmvDocumentNames, 0, sizeof qmv->QmvDocumentNames);
    for (int i = 0; i < count; ++i) {
      entries.push_back(texts.Draw(1 + texts.Pick(3)));
      std::memcpy(qmv->QmvDocumentNames[i].Text, entries.back().c_str(), entries.back().size() + 1);
    }
    for (int n = 0; n < 100; ++n) {
      std::string name = texts.Draw(1 + texts.Pick(12));
      if (n % 3 == 0) name += entries[texts.Pick(count)];
      bool expected = false;
      for (const std::string& e : entries) expected = expected || ReferenceMatches(e, name);
      ++tested;
      listed += expected ? 1 : 0;
      ASSERT_EQ(api.QMVIsDocumentName(name.c_str()), expected ? DRAVOLIN_LISTED : DRAVOLIN_NOT_LISTED)
          << "table " << table << ", name " << ::testing::PrintToString(name);
    }
  }
  std::memset(qmv->QmvDocumentNames, 0, sizeof qmv->QmvDocumentNames);
  std::printf("code page %u: %ld names tested through the DLL, %ld listed\n", code_page, tested, listed);
  EXPECT_GT(listed, tested / 10);
  EXPECT_LT(listed, tested);
}

#define DRAVOLIN_CODE_PAGE_TESTS(Suite, page)                                                                    \
  TEST(Suite, EveryCharacterOfCodePage##page##IsLoweredByItself) { ExpectAgreementOnEveryCharacter(page); }      \
  TEST(Suite, NoDefaultCharacterStandsForBytesThroughTheExportsUnderCodePage##page) { ExpectExportCases(page); } \
  TEST(Suite, RandomTablesAgreeThroughTheExportsUnderCodePage##page) { ExpectRandomTablesThroughTheExports(page); }

DRAVOLIN_CODE_PAGE_TESTS(LocaleWestern, 1252)
DRAVOLIN_CODE_PAGE_TESTS(LocaleJapanese, 932)
DRAVOLIN_CODE_PAGE_TESTS(LocaleChinese, 936)
DRAVOLIN_CODE_PAGE_TESTS(LocaleKorean, 949)
DRAVOLIN_CODE_PAGE_TESTS(LocaleTaiwanese, 950)

}  // namespace
}  // namespace wine_test
