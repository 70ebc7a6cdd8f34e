// The match rule shared by every name list: the entry, lowered under the
// process's ANSI code page, occurs somewhere in the lowered name, with
// double-byte characters as units (a match never begins at a trail byte).
// An empty entry never matches.
//
// The name is lowered once per operation, into a window of fixed size; a
// name longer than the window is lowered and searched window by window,
// with an overlap of one entry's length, so that nothing is allocated and
// a name of any length is matched whole. The entries are many and the name
// is one: a set of the window's adjacent byte pairs, built once per window,
// rules out an entry with a pair that never occurs in it, usually at its
// first bytes, before the entry is searched for.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/ansi_case.h"
#include "common/not_found.h"
#include "dravolin/layout.h"

namespace dravolin {

class NameMatcher {
 public:
  NameMatcher(AnsiCase& ansi, const char* name) : ansi_(ansi), name_(name != nullptr ? name : "") {}  // null: empty

  // The lowest index of slots[0..count) whose entry occurs in the name, or
  // kNotFound. Empty slots (first byte 0) are passed over; an entry is read within
  // its slot, at most 259 characters.
  int FirstMatch(const NameSlot* slots, int count) {
    // Empty slots are passed over before the name is looked at: a test of
    // an empty list costs a scan of first bytes, and no more.
    const int first = FirstOccupied(slots, count);
    return first == count ? kNotFound : Search(slots, first, count);
  }

  // The first slot whose first byte is not zero, or count. The loads are
  // independent, so an empty list is scanned at the speed of the memory.
  static int FirstOccupied(const NameSlot* slots, int count) {
    constexpr int kBlock = 8;
    int i = 0;
    for (; i + kBlock <= count; i += kBlock) {
      unsigned any = 0;
      for (int k = 0; k < kBlock; ++k) any |= static_cast<unsigned char>(slots[i + k].Text[0]);
      if (any != 0) break;
    }
    while (i < count && slots[i].Text[0] == 0) ++i;
    return i;
  }

 private:
  static constexpr std::size_t kLongestEntry = DRAVOLIN_NAME_SLOT_SIZE - 1;
  static constexpr std::size_t kWindowStarts = 2048;  // positions at which a window's matches may begin
  static constexpr std::size_t kWindowBytes = kWindowStarts + kLongestEntry - 1;

  // The adjacent byte pairs of a lowered text, as a hashed set: a pair that
  // is not in it does not occur in the text (one that is may not).
  class PairSet {
   public:
    void Build(const std::uint8_t* text, std::size_t length);
    bool Has(std::uint8_t a, std::uint8_t b) const { return (words_[Hash(a, b) / 32] >> (Hash(a, b) % 32)) & 1U; }

   private:
    static constexpr unsigned kBits = 4096;
    static unsigned Hash(std::uint8_t a, std::uint8_t b) {
      return ((static_cast<std::uint32_t>(a) << 8 | b) * 0x9E3779B1U) >> (32 - 12);  // 12 bits
    }
    std::uint32_t words_[kBits / 32];
  };

  struct Window {
    std::uint8_t lowered[kWindowBytes];
    bool starts[kWindowBytes];   // a character begins here (double-byte code pages only)
    std::size_t length = 0;      // bytes of the name in the window
    std::size_t starts_end = 0;  // matches may begin below this
    PairSet pairs;               // of lowered[0..length)
  };

  // An entry lowered as the rule lowers it, at most kLongestEntry bytes.
  struct LoweredEntry {
    std::uint8_t bytes[kLongestEntry];
    std::size_t length = 0;
  };

  int Search(const NameSlot* slots, int first, int count);
  // Lowers the name from `from` into w; *char_start says whether `from`
  // begins a character, and is set for the next window's first position.
  void Fill(std::size_t from, bool* char_start, Window& w) const;
  // Lowers the entry into *out; false when a pair of it is not in the
  // window, so that the entry cannot occur there.
  bool LowerSingleByte(const std::uint8_t* entry, const Window& w, LoweredEntry* out) const;
  bool LowerDoubleByte(const std::uint8_t* entry, const Window& w, LoweredEntry* out);
  static bool Occurs(const LoweredEntry& entry, const Window& w, bool double_byte);

  AnsiCase& ansi_;
  const char* name_;
  std::size_t length_ = 0;
};

// Asks the locale, ahead of a writer's lock, for what matching the name
// against slots[0..count) will need: the single-byte tables and, in
// double-byte code pages, the rows of the lead bytes of the name and the
// entries. A lead byte written into an entry after this is the rare case
// left to the match itself.
void PrepareLowering(AnsiCase& ansi, const char* name, const NameSlot* slots, int count);

// One entry against one name, by the same rule.
bool ListEntryMatches(AnsiCase& ansi, const char* entry, const char* name);

}  // namespace dravolin
