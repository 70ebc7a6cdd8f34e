#include "lists/match_rule.h"

#include <algorithm>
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

void NameMatcher::PairSet::Build(const std::uint8_t* text, std::size_t length) {
  std::memset(words_, 0, sizeof words_);
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned h = Hash(text[i - 1], text[i]);
    words_[h / 32] |= 1U << (h % 32);
  }
}

// Single-byte code pages: every byte is a character, lowered by itself. The
// pairs are asked as the entry is lowered, so that most entries are ruled
// out after their first few bytes.
bool NameMatcher::LowerSingleByte(const std::uint8_t* entry, const Window& w, LoweredEntry* out) const {
  std::uint8_t previous = ansi_.Lower(entry[0]);
  out->bytes[0] = previous;
  std::size_t n = 1;
  for (; n < kLongestEntry && entry[n] != 0; ++n) {
    const std::uint8_t lowered = ansi_.Lower(entry[n]);
    if (!w.pairs.Has(previous, lowered)) return false;
    out->bytes[n] = lowered;
    previous = lowered;
  }
  out->length = n;
  return true;
}

// Double-byte code pages: the entry is lowered by characters first, a
// double-byte character as one unit, then its pairs are asked.
bool NameMatcher::LowerDoubleByte(const std::uint8_t* entry, const Window& w, LoweredEntry* out) {
  std::size_t n = 0;
  while (n < kLongestEntry && entry[n] != 0) {
    if (ansi_.IsLead(entry[n]) && n + 1 < kLongestEntry && entry[n + 1] != 0) {
      const std::uint8_t* pair = ansi_.LowerPair(entry[n], entry[n + 1]);
      out->bytes[n] = pair[0];
      out->bytes[n + 1] = pair[1];
      n += 2;
    } else {
      out->bytes[n] = ansi_.Lower(entry[n]);
      n += 1;
    }
  }
  out->length = n;
  for (std::size_t i = 1; i < n; ++i)
    if (!w.pairs.Has(out->bytes[i - 1], out->bytes[i])) return false;
  return true;
}

namespace {

// The first of [from, end) that holds `byte`, or end. One pointer moves:
// either compiler keeps the loop in registers.
const std::uint8_t* FindByte(const std::uint8_t* from, const std::uint8_t* end, std::uint8_t byte) {
  while (from != end && *from != byte) ++from;
  return from;
}

bool SameBytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

}  // namespace

// Whether the lowered entry occurs in the window at a position where a
// character begins, below starts_end.
bool NameMatcher::Occurs(const LoweredEntry& entry, const Window& w, bool double_byte) {
  const std::size_t n = entry.length;
  if (n == 0 || n > w.length) return false;
  const std::uint8_t* const base = w.lowered;
  const std::uint8_t* const end = base + std::min(w.starts_end, w.length - n + 1);
  const std::uint8_t first = entry.bytes[0];
  for (const std::uint8_t* at = FindByte(base, end, first); at != end; at = FindByte(at + 1, end, first)) {
    if (double_byte && !w.starts[at - base]) continue;
    if (SameBytes(at + 1, entry.bytes + 1, n - 1)) return true;
  }
  return false;
}

// Kept apart from FirstMatch: its frame holds the window, whose stack
// probe an empty list should not pay.
__attribute__((noinline)) int NameMatcher::Search(const NameSlot* slots, int first, int count) {
  length_ = std::strlen(name_);
  if (length_ == 0) return kNotFound;  // no entry occurs in the empty name
  ansi_.Prepare();
  const bool double_byte = ansi_.double_byte();
  int best = count;
  bool char_start = true;
  Window w;
  LoweredEntry lowered;
  for (std::size_t from = 0; from < length_ && best > first; from += kWindowStarts) {
    Fill(from, &char_start, w);
    w.pairs.Build(w.lowered, w.length);
    for (int i = first; i < best; ++i) {
      const auto* entry = reinterpret_cast<const std::uint8_t*>(slots[i].Text);
      if (entry[0] == 0) continue;
      const bool candidate = double_byte ? LowerDoubleByte(entry, w, &lowered) : LowerSingleByte(entry, w, &lowered);
      if (candidate && Occurs(lowered, w, double_byte)) {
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
