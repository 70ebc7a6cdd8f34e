// The list matcher against a plain reading of the match rule, over a large
// random table in five code pages: names and entries drawn from each page's
// byte ranges, lead bytes at the ends, entries of 1 to 259 bytes (many of
// them cut from the name, at character starts and inside characters), and
// names longer than the matcher's window. The two must agree on the first
// matching slot of every list.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/ansi_case.h"
#include "common/not_found.h"
#include "lists/match_rule.h"

namespace dravolin::testing {
namespace {

// A code page: its lead bytes, and a lowering that changes some double-byte
// characters too (full-width capitals), so that the pairs' tables are used.
struct CodePage {
  int number;
  bool (*lead)(std::uint8_t b);
  std::uint8_t pair_lead;  // lead byte of the full-width capitals, 0 when none
  std::uint8_t pair_first, pair_last, pair_offset;
};
void PrintTo(const CodePage& c, std::ostream* os) { *os << "code page " << c.number; }

const CodePage kCodePages[] = {
    {1252, [](std::uint8_t) { return false; }, 0, 0, 0, 0},
    {932, [](std::uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }, 0x82, 0x60, 0x79, 0x21},
    {936, [](std::uint8_t b) { return b >= 0x81 && b <= 0xFE; }, 0xA3, 0xC1, 0xDA, 0x20},
    {949, [](std::uint8_t b) { return b >= 0x81 && b <= 0xFE; }, 0xA3, 0xC1, 0xDA, 0x20},
    {950, [](std::uint8_t b) { return b >= 0x81 && b <= 0xFE; }, 0xA2, 0xCF, 0xE8, 0x1A},
};

class CodePageLocale final : public LocaleOs {
 public:
  explicit CodePageLocale(const CodePage& page) : page_(page) {}
  bool IsLeadByte(std::uint8_t b) override { return page_.lead(b); }
  // A pair whose trail is below 0x40 is no character here, nor is a lead
  // byte alone: they have no lower case.
  bool LowerCharacter(const std::uint8_t* bytes, std::size_t length, std::uint8_t* lowered) override {
    if (length == 2) {
      if (!page_.lead(bytes[0]) || bytes[1] < 0x40) return false;
      const bool capital = bytes[0] == page_.pair_lead && bytes[1] >= page_.pair_first && bytes[1] <= page_.pair_last;
      lowered[0] = bytes[0];
      lowered[1] = static_cast<std::uint8_t>(capital ? bytes[1] + page_.pair_offset : bytes[1]);
      return true;
    }
    if (page_.lead(bytes[0])) return false;
    const bool ascii = bytes[0] >= 'A' && bytes[0] <= 'Z';
    const bool latin1 = page_.number == 1252 && bytes[0] >= 0xC0 && bytes[0] <= 0xDE && bytes[0] != 0xD7;
    lowered[0] = static_cast<std::uint8_t>(ascii || latin1 ? bytes[0] + 32 : bytes[0]);
    return true;
  }

 private:
  const CodePage& page_;
};

// The rule read plainly: both texts lowered by characters, the entry cut to
// its slot, and the entry found at a position where a character begins.
struct Lowered {
  std::vector<std::uint8_t> bytes;
  std::vector<bool> starts;
};

Lowered LowerByCharacters(LocaleOs& locale, const std::uint8_t* text, std::size_t length) {
  Lowered out;
  for (std::size_t i = 0; i < length;) {
    const std::size_t unit = locale.IsLeadByte(text[i]) && i + 1 < length ? 2 : 1;
    std::uint8_t chars[2] = {text[i], unit == 2 ? text[i + 1] : std::uint8_t{0}};
    std::uint8_t lowered[2] = {chars[0], chars[1]};
    if (!locale.LowerCharacter(chars, unit, lowered)) std::memcpy(lowered, chars, unit);
    for (std::size_t k = 0; k < unit; ++k) {
      out.bytes.push_back(lowered[k]);
      out.starts.push_back(k == 0);
    }
    i += unit;
  }
  return out;
}

bool PlainMatch(LocaleOs& locale, const NameSlot& slot, const Lowered& name) {
  const auto* entry_bytes = reinterpret_cast<const std::uint8_t*>(slot.Text);
  const std::size_t entry_length = strnlen(slot.Text, sizeof slot.Text - 1);
  if (entry_length == 0) return false;
  const Lowered entry = LowerByCharacters(locale, entry_bytes, entry_length);
  const std::size_t n = entry.bytes.size();
  for (std::size_t p = 0; p + n <= name.bytes.size(); ++p)
    if (name.starts[p] && std::memcmp(name.bytes.data() + p, entry.bytes.data(), n) == 0) return true;
  return false;
}

int PlainFirstMatch(LocaleOs& locale, const NameSlot* slots, int count, const std::string& name) {
  const Lowered lowered = LowerByCharacters(locale, reinterpret_cast<const std::uint8_t*>(name.data()), name.size());
  for (int i = 0; i < count; ++i)
    if (PlainMatch(locale, slots[i], lowered)) return i;
  return kNotFound;
}

// Random texts of one code page: ASCII of both cases, the page's high bytes,
// its full-width capitals, and lead bytes at the ends.
class Texts {
 public:
  Texts(const CodePage& page, std::uint32_t seed) : page_(page), random_(seed) {}

  std::string Name() {
    const int shape = Pick(10);
    const std::size_t length = shape == 0 ? 2040 + Pick(3000) : shape == 1 ? Pick(3) : 1 + Pick(300);
    std::string s = Draw(length);
    if (Pick(4) == 0 && !s.empty()) s.back() = static_cast<char>(LeadByte());  // a lead byte at the end
    return s;
  }

  // An entry: a piece of the name (any start, any length, its case changed
  // here and there), or drawn afresh; 1 to 259 bytes.
  std::string Entry(const std::string& name) {
    std::string e;
    if (!name.empty() && Pick(3) != 0) {
      const std::size_t start = Pick(static_cast<int>(name.size()));
      const std::size_t length = 1 + Pick(static_cast<int>(std::min<std::size_t>(259, name.size() - start)));
      e = name.substr(start, length);
      for (char& c : e)
        if (c >= 'a' && c <= 'z' && Pick(2) == 0) c = static_cast<char>(c - 32);
      if (Pick(8) == 0) e.back() = static_cast<char>(e.back() ^ 1);  // a near miss
    } else {
      e = Draw(1 + Pick(Pick(8) == 0 ? 259 : 12));
    }
    if (Pick(6) == 0) e.front() = static_cast<char>(LeadByte());
    if (Pick(6) == 0) e.back() = static_cast<char>(LeadByte());
    e.resize(std::min<std::size_t>(e.size(), 259));
    for (char& c : e)
      if (c == '\0') c = 'x';
    return e;
  }

  int Pick(int n) { return n <= 0 ? 0 : static_cast<int>(random_() % static_cast<unsigned>(n)); }
  // A walk over the name's own byte pairs, `length` bytes long (at most
  // the 259 a slot holds).
  std::string PairWalk(const std::string& name, std::size_t length) {
    if (name != walked_) {
      walked_ = name;
      for (auto& next : successors_) next.clear();
      for (std::size_t i = 0; i + 1 < name.size(); ++i)
        successors_[static_cast<std::uint8_t>(name[i])].push_back(name[i + 1]);
    }
    std::string s(1, name[static_cast<std::size_t>(Pick(static_cast<int>(name.size())))]);
    while (s.size() < std::min<std::size_t>(length, 259)) {
      const std::vector<char>& next = successors_[static_cast<std::uint8_t>(s.back())];
      s += next.empty() ? name[0] : next[static_cast<std::size_t>(Pick(static_cast<int>(next.size())))];
    }
    return s;
  }

 private:
  std::uint8_t LeadByte() {
    for (;;) {
      const auto b = static_cast<std::uint8_t>(0x80 + Pick(128));
      if (page_.lead(b) || page_.number == 1252) return b;
    }
  }
  std::string Draw(std::size_t length) {
    static const char kAscii[] = "abcdeABCDE.\\:-_ 01";
    std::string s;
    while (s.size() < length) {
      switch (Pick(6)) {
        case 0:
        case 1:
        case 2:
          s += kAscii[Pick(sizeof kAscii - 1)];
          break;
        case 3:
          s += static_cast<char>(0x80 + Pick(128));  // a high byte: lead, trail or single
          break;
        case 4:
          if (page_.pair_lead != 0) {
            s += static_cast<char>(page_.pair_lead);
            s += static_cast<char>(page_.pair_first + Pick(page_.pair_last - page_.pair_first + 1));
          } else {
            s += static_cast<char>(0xC0 + Pick(32));  // Latin-1 capitals and their neighbours
          }
          break;
        default:
          s += static_cast<char>(0x40 + Pick(64));  // trail-byte range, ASCII above '@'
      }
    }
    s.resize(length);
    return s;
  }

  const CodePage& page_;
  std::mt19937 random_;
  std::string walked_;
  std::vector<char> successors_[256];
};

class MatchEquivalenceTest : public ::testing::TestWithParam<CodePage> {};

TEST_P(MatchEquivalenceTest, TheMatcherAgreesWithThePlainRuleOnEveryList) {
  const CodePage& page = GetParam();
  CodePageLocale locale(page);
  AnsiCase ansi(locale);
  Texts texts(page, static_cast<std::uint32_t>(page.number) * 7919U);
  std::vector<NameSlot> slots(DRAVOLIN_NAME_SLOTS);
  int matched = 0;
  const int trials = 300;
  for (int trial = 0; trial < trials; ++trial) {
    const std::string name = texts.Name();
    const int count = 1 + trial % DRAVOLIN_NAME_SLOTS;
    for (int i = 0; i < count; ++i) {
      std::memset(slots[i].Text, trial % 2 == 0 ? 0 : 'z', sizeof slots[i].Text);  // bytes behind the zero vary
      const std::string entry = trial % 11 == 0 && i % 3 == 0 ? "" : texts.Entry(name);
      std::memcpy(slots[i].Text, entry.c_str(), entry.size() + 1);
    }
    const int expected = PlainFirstMatch(locale, slots.data(), count, name);
    matched += expected != kNotFound ? 1 : 0;
    ASSERT_EQ(NameMatcher(ansi, name.c_str()).FirstMatch(slots.data(), count), expected)
        << "code page " << page.number << ", trial " << trial << ", name of " << name.size() << " bytes";
  }
  // The table must exercise both answers.
  EXPECT_GT(matched, trials / 4);
  EXPECT_LT(matched, trials);
}

// Every 259-byte entry cut from a long name at every offset near the
// window's edge (2,048 starts) is found where the plain rule finds it.
TEST_P(MatchEquivalenceTest, EntriesAcrossTheWindowsEdgeAgree) {
  const CodePage& page = GetParam();
  CodePageLocale locale(page);
  AnsiCase ansi(locale);
  Texts texts(page, 17U + static_cast<std::uint32_t>(page.number));
  std::string name;
  while (name.size() < 4600) name += texts.Name();
  NameSlot slot{};
  for (std::size_t start = 2048 - 300; start < 2048 + 40; start += 7) {
    for (std::size_t length : {1u, 2u, 258u, 259u}) {
      std::memcpy(slot.Text, name.data() + start, length);
      slot.Text[length] = '\0';
      if (std::strlen(slot.Text) != length) continue;  // a zero byte inside
      ASSERT_EQ(NameMatcher(ansi, name.c_str()).FirstMatch(&slot, 1), PlainFirstMatch(locale, &slot, 1, name))
          << "code page " << page.number << ", start " << start << ", length " << length;
    }
  }
}

// The shapes that meet each of the matcher's shortcuts (the benchmark's
// grid): entries longer than the name and entries made of its byte pairs,
// one- and two-byte entries, entries that share the name's prefix or its
// first byte, full slots holding the name's first 259 bytes with no zero
// after them, in lists on either side of the filter's building and judging,
// with a true match planted at any position now and then.
TEST_P(MatchEquivalenceTest, TheGridsShapesAgreeWithThePlainRule) {
  const CodePage& page = GetParam();
  CodePageLocale locale(page);
  AnsiCase ansi(locale);
  Texts texts(page, 4242U + static_cast<std::uint32_t>(page.number));
  std::vector<NameSlot> slots(DRAVOLIN_NAME_SLOTS);
  const std::size_t lengths[] = {2, 3, 8, 17, 40, 260, 1000, 2048, 2400, 4000};
  const int counts[] = {1, 2, 8, 9, 16, 17, 24, 64, 254};
  int matched = 0;
  const int trials = 360;
  for (int trial = 0; trial < trials; ++trial) {
    std::string name;
    while (name.size() < lengths[trial % 10]) name += texts.Name() + "\\";
    name.resize(lengths[trial % 10]);
    for (char& c : name)
      if (c == '\0') c = 'q';
    const int count = counts[(trial / 10) % 9];
    const int shape = trial % 7;
    for (int i = 0; i < count; ++i) {
      std::string e;
      switch (shape == 6 ? texts.Pick(6) : shape) {
        case 0:  // longer than the name, of its pairs
          e = texts.PairWalk(name, name.size() + 1 + static_cast<std::size_t>(texts.Pick(20)));
          break;
        case 1:
          e = texts.PairWalk(name, 2 + static_cast<std::size_t>(texts.Pick(std::min<int>(40, name.size()))));
          break;
        case 2:  // one or two bytes
          e = name.substr(static_cast<std::size_t>(texts.Pick(static_cast<int>(name.size()))), 1 + texts.Pick(2));
          if (texts.Pick(2) == 0) e[0] = static_cast<char>(e[0] ^ 0x20);
          break;
        case 3:  // sharing its prefix
          e = name.substr(0, std::min<std::size_t>(name.size(), 17 + texts.Pick(5))) + texts.Entry(name).substr(0, 9);
          break;
        case 4:  // sharing its first byte
          e = name.substr(0, 1) + texts.Entry(name).substr(0, 12);
          break;
        default: {  // the last entry the lowered name's first 259 bytes, after entries the filter rules out
          const Lowered lowered =
              LowerByCharacters(locale, reinterpret_cast<const std::uint8_t*>(name.data()), name.size());
          e = i + 1 < count
                  ? "#" + texts.Entry(name).substr(0, 10)
                  : std::string(lowered.bytes.begin(), lowered.bytes.begin() + std::min<std::size_t>(259, name.size()));
        }
      }
      if (texts.Pick(3) == 0 && i == texts.Pick(count)) e = texts.Entry(name);  // now and then a true match
      e.resize(std::min<std::size_t>(e.size(), 259));
      for (char& c : e)
        if (c == '\0') c = 'x';
      std::memset(slots[i].Text, 'z', sizeof slots[i].Text);  // no zero behind a full entry
      std::memcpy(slots[i].Text, e.data(), e.size());
      if (e.size() < 259) slots[i].Text[e.size()] = '\0';
    }
    // The list's own allocation, so that a read past its last slot is seen.
    const std::vector<NameSlot> list(slots.begin(), slots.begin() + count);
    const int expected = PlainFirstMatch(locale, list.data(), count, name);
    matched += expected != kNotFound ? 1 : 0;
    ASSERT_EQ(NameMatcher(ansi, name.c_str()).FirstMatch(list.data(), count), expected)
        << "code page " << page.number << ", trial " << trial << ", shape " << shape << ", " << count
        << " entries, name of " << name.size() << " bytes";
  }
  EXPECT_GT(matched, trials / 8);
  EXPECT_LT(matched, trials);
}

INSTANTIATE_TEST_SUITE_P(CodePages, MatchEquivalenceTest, ::testing::ValuesIn(kCodePages),
                         [](const ::testing::TestParamInfo<CodePage>& info) {
                           return "CodePage" + std::to_string(info.param.number);
                         });

}  // namespace
}  // namespace dravolin::testing
