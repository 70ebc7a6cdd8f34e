#include "lists/match_rule.h"

#include <cstdint>
#include <cstring>

namespace dravolin {
namespace {

void PrepareRows(AnsiCase& ansi, const char* text, std::size_t limit) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
  for (std::size_t i = 0; i < limit && bytes[i] != 0; ++i) {
    if (!ansi.IsLead(bytes[i])) continue;
    ansi.LowerPair(bytes[i], 0);
    if (i + 1 < limit && bytes[i + 1] != 0) ++i;  // its trail byte; a lead byte at the end stands alone
  }
}

}  // namespace

void PrepareLowering(AnsiCase& ansi, const char* name, const NameSlot* slots, int count) {
  ansi.Prepare();
  if (!ansi.double_byte()) return;
  PrepareRows(ansi, name, SIZE_MAX);
  for (int i = 0; i < count; ++i) PrepareRows(ansi, slots[i].Text, sizeof slots[i].Text - 1);
}

void NameMatcher::Fill(std::size_t from, bool* char_start, Window& w) const {
  const auto* name = reinterpret_cast<const std::uint8_t*>(name_);
  const std::size_t end = length_ - from < kWindowBytes ? length_ : from + kWindowBytes;
  w.length = end - from;
  w.starts_end = end == length_ ? w.length : kWindowStarts;
  if (!ansi_.double_byte()) {
    for (std::size_t i = 0; i < w.length; ++i) w.lowered[i] = ansi_.Lower(name[from + i]);
    return;
  }
  std::size_t i = 0;
  if (!*char_start) {  // the window begins at the trail byte of a character
    w.lowered[0] = ansi_.LowerPair(name[from - 1], name[from])[1];
    w.starts[0] = false;
    i = 1;
  }
  while (i < w.length) {
    const std::size_t at = from + i;
    w.starts[i] = true;
    if (ansi_.IsLead(name[at]) && at + 1 < length_) {
      const std::uint8_t* pair = ansi_.LowerPair(name[at], name[at + 1]);
      w.lowered[i] = pair[0];
      if (i + 1 < w.length) {
        w.lowered[i + 1] = pair[1];
        w.starts[i + 1] = false;
      }
      i += 2;
    } else {
      w.lowered[i] = ansi_.Lower(name[at]);
      i += 1;
    }
  }
  // The next window begins inside this one; a pair may straddle its start.
  if (from + kWindowStarts < length_) *char_start = w.starts[kWindowStarts];
}

// Single-byte code pages: every byte is a character, and the entry is
// lowered byte by byte as it is compared, in place.
bool NameMatcher::OccursSingleByte(const std::uint8_t* entry, const Window& w) const {
  const std::uint8_t first = ansi_.Lower(entry[0]);
  for (std::size_t p = 0; p < w.starts_end; ++p) {
    if (w.lowered[p] != first) continue;
    std::size_t k = 1;
    while (k < kLongestEntry && entry[k] != 0 && p + k < w.length && ansi_.Lower(entry[k]) == w.lowered[p + k]) ++k;
    if (k == kLongestEntry || entry[k] == 0) return true;
  }
  return false;
}

// Double-byte code pages: the entry is lowered by characters first.
bool NameMatcher::OccursDoubleByte(const std::uint8_t* entry, const Window& w) const {
  std::uint8_t lowered[kLongestEntry];
  std::size_t n = 0;
  while (n < kLongestEntry && entry[n] != 0) {
    if (ansi_.IsLead(entry[n]) && n + 1 < kLongestEntry && entry[n + 1] != 0) {
      const std::uint8_t* pair = ansi_.LowerPair(entry[n], entry[n + 1]);
      lowered[n] = pair[0];
      lowered[n + 1] = pair[1];
      n += 2;
    } else {
      lowered[n] = ansi_.Lower(entry[n]);
      n += 1;
    }
  }
  if (n > w.length) return false;
  for (std::size_t p = 0; p < w.starts_end && p + n <= w.length; ++p)
    if (w.starts[p] && w.lowered[p] == lowered[0] && std::memcmp(w.lowered + p, lowered, n) == 0) return true;
  return false;
}

// Kept apart from FirstMatch: its frame holds the window, whose stack
// probe an empty list should not pay.
__attribute__((noinline)) int NameMatcher::Search(const NameSlot* slots, int first, int count) {
  length_ = std::strlen(name_);
  if (length_ == 0) return kNotFound;  // no entry occurs in the empty name
  ansi_.Prepare();
  int best = count;
  bool char_start = true;
  Window w;
  for (std::size_t from = 0; from < length_ && best > first; from += kWindowStarts) {
    Fill(from, &char_start, w);
    for (int i = first; i < best; ++i) {
      const auto* entry = reinterpret_cast<const std::uint8_t*>(slots[i].Text);
      if (entry[0] == 0) continue;
      if (ansi_.double_byte() ? OccursDoubleByte(entry, w) : OccursSingleByte(entry, w)) {
        best = i;
        break;
      }
    }
  }
  return best < count ? best : kNotFound;
}

bool ListEntryMatches(AnsiCase& ansi, const char* entry, const char* name) {
  if (entry == nullptr) return false;
  NameSlot slot{};
  std::strncpy(slot.Text, entry, sizeof slot.Text - 1);
  return NameMatcher(ansi, name).FirstMatch(&slot, 1) == 0;
}

}  // namespace dravolin
