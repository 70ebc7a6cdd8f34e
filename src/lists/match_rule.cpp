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

// Word-at-a-time scans. In ZeroBytes(w), the lowest set bit marks the first
// zero byte of w (higher bits may be set by borrows); FirstSetByte gives the
// byte that holds the lowest set bit of a word.
using Word = std::uintptr_t;
constexpr Word kOnes = ~Word{0} / 0xFF;
constexpr Word kHighs = kOnes << 7;
inline Word ZeroBytes(Word w) { return (w - kOnes) & ~w & kHighs; }
inline std::size_t FirstSetByte(Word w) {
  if constexpr (sizeof(Word) == 8) {
    return static_cast<std::size_t>(__builtin_ctzll(w)) / 8;
  } else {
    return static_cast<std::size_t>(__builtin_ctz(static_cast<std::uint32_t>(w))) / 8;
  }
}
inline Word LoadWord(const std::uint8_t* at) {
  Word w;
  std::memcpy(&w, at, sizeof w);
  return w;
}

// The length of a slot's entry, counted no further than `limit` bytes (at
// most the 259 the slot holds): limit when no terminator comes before.
// Every read lies inside the slot.
inline std::size_t EntryLength(const std::uint8_t* entry, std::size_t limit) {
  constexpr std::size_t kWordsEnd = DRAVOLIN_NAME_SLOT_SIZE - sizeof(Word) + 1;  // words that start below it
  const std::size_t words_end = std::min(limit, kWordsEnd);
  std::size_t i = 0;
  for (; i < words_end; i += sizeof(Word)) {
    const Word zero = ZeroBytes(LoadWord(entry + i));
    if (zero != 0) return std::min(i + FirstSetByte(zero), limit);
  }
  while (i < limit && entry[i] != 0) ++i;
  return std::min(i, limit);
}

// The number of leading bytes that a and b share, at most limit; every read
// lies below limit.
inline std::size_t CommonPrefix(const std::uint8_t* a, const std::uint8_t* b, std::size_t limit) {
  std::size_t i = 0;
  for (; i + sizeof(Word) <= limit; i += sizeof(Word)) {
    const Word differ = LoadWord(a + i) ^ LoadWord(b + i);
    if (differ != 0) return i + FirstSetByte(differ);
  }
  while (i < limit && a[i] == b[i]) ++i;
  return i;
}

// The first of [from, end) that holds `byte`, or end.
inline const std::uint8_t* FindByte(const std::uint8_t* from, const std::uint8_t* end, std::uint8_t byte) {
  const Word pattern = kOnes * byte;
  for (; end - from >= static_cast<std::ptrdiff_t>(sizeof(Word)); from += sizeof(Word)) {
    const Word zero = ZeroBytes(LoadWord(from) ^ pattern);
    if (zero != 0) return from + FirstSetByte(zero);
  }
  while (from != end && *from != byte) ++from;
  return from;
}

// When the filter is built and asked. It costs a pass over the window and
// a few checks per entry, which only many entries against a window of some
// length pay back: it is built once a window's entries that were looked
// for reach kBuildAfter (in double-byte code pages, where an entry is
// lowered before it is asked, twice as many), judged on the next
// kJudgedAfter slots, and no longer asked when it let most of them through.
constexpr int kBuildAfter = 4;
constexpr std::size_t kShortestFilteredWindow = 16;
constexpr int kJudgedAfter = 8;
// Triples asked per entry at most: a few rule out nearly every entry that
// cannot occur, and an entry made of the window's own triples costs no more.
constexpr std::size_t kChecks = 8;

}  // namespace

void PrepareLowering(AnsiCase& ansi, const char* name, const NameSlot* slots, int count) {
  ansi.Prepare();
  if (!ansi.double_byte()) return;
  PrepareRows(ansi, name, SIZE_MAX);
  for (int i = 0; i < count; ++i) PrepareRows(ansi, slots[i].Text, sizeof slots[i].Text - 1);
}

// The window's byte triples (three adjacent lowered bytes) as a hashed
// set: a triple that is not in it does not occur in the window. A triple
// tells an entry apart where a pair does not: an entry made of the
// window's own pairs rarely has only its triples.
class NameMatcher::TripleFilter {
 public:
  void Build(const Window& w) {
    std::memset(words_, 0, sizeof words_);
    std::uint32_t* const words = words_;  // a local: the byte loads below could alias the member
    const std::uint8_t* const lowered = w.lowered;
    for (std::size_t i = 2, n = w.length; i < n; ++i) {
      const unsigned h = Hash(lowered[i - 2], lowered[i - 1], lowered[i]);
      words[h / 32] |= 1U << (h % 32);
    }
  }

  // The first of slots[i, end) that the filter does not rule out, or end
  // (single-byte code pages: each entry lowered through `lower` as it is
  // read). An entry is asked by its triples from where it departs from the
  // window's start: a random entry at its first bytes, one that shares the
  // name's prefix right after it. Empty slots are passed over; an entry of
  // one or two bytes has no triple to be ruled out by. `fit` (16 or more)
  // is the length of the longest entry that could occur. The loop is kept
  // small enough for the registers of a 32-bit build.
  int NextCandidate(const NameSlot* slots, int i, int end, const std::uint8_t* lower, const std::uint8_t* window,
                    std::size_t fit) const {
    const Word start = LoadWord(window);
    for (; i < end; ++i) {
      const auto* entry = reinterpret_cast<const std::uint8_t*>(slots[i].Text);
      if (entry[0] == 0) continue;
      if (entry[1] == 0 || entry[2] == 0) return i;
      const Word differ = LoadWord(entry) ^ start;
      std::size_t k = 0;
      if ((differ & 0xFFFFFF) == 0) {  // it shares three bytes or more
        k = Departs(entry, window, fit, differ) - 1;
        // Its triple from there, read no further than fit: else the window's prefix, or too long, or near it.
        if (k + 2 >= fit || entry[k + 1] == 0 || entry[k + 2] == 0) return i;
      }
      if (Has(lower[entry[k]], lower[entry[k + 1]], lower[entry[k + 2]]) && !RulesOutAfter(entry, lower, fit, k + 1))
        return i;
    }
    return end;
  }
  // Where an entry that shares three bytes or more with the window's
  // start departs from it: entry[0, departs) are the window's, none zero.
  static std::size_t Departs(const std::uint8_t* entry, const std::uint8_t* window, std::size_t fit, Word differ) {
    return differ != 0 ? FirstSetByte(differ)
                       : sizeof(Word) + CommonPrefix(entry + sizeof(Word), window + sizeof(Word), fit - sizeof(Word));
  }
  // The triples that begin at k and after, rarely asked.
  __attribute__((noinline)) bool RulesOutAfter(const std::uint8_t* entry, const std::uint8_t* lower, std::size_t fit,
                                               std::size_t k) const {
    for (const std::size_t stop = std::min(fit - 2, k + kChecks - 1); k < stop; ++k) {
      if (entry[k + 2] == 0) return false;
      if (!Has(lower[entry[k]], lower[entry[k + 1]], lower[entry[k + 2]])) return true;
    }
    return false;
  }
  // The same for an entry lowered already, of n bytes.
  bool RulesOutLowered(const std::uint8_t* lowered, std::size_t n, const std::uint8_t* window) const {
    const std::size_t departs = CommonPrefix(lowered, window, n);
    std::size_t k = departs > 0 ? departs - 1 : 0;
    for (const std::size_t stop = std::min(n < 2 ? 0 : n - 2, k + kChecks); k < stop; ++k)
      if (!Has(lowered[k], lowered[k + 1], lowered[k + 2])) return true;
    return false;
  }

 private:
  static constexpr unsigned kBits = 12;  // 4,096 bits
  static unsigned Hash(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    return ((static_cast<std::uint32_t>(a) << 16 | static_cast<std::uint32_t>(b) << 8 | c) * 0x9E3779B1U) >>
           (32 - kBits);
  }
  bool Has(std::uint8_t a, std::uint8_t b, std::uint8_t c) const {
    const unsigned h = Hash(a, b, c);
    return ((words_[h / 32] >> (h % 32)) & 1U) != 0;
  }

  std::uint32_t words_[(1U << kBits) / 32];  // set by Build
};

// The loads are independent, so an empty list is scanned at the speed of
// the memory.
inline int NameMatcher::FirstOccupied(const NameSlot* slots, int count) {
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

__attribute__((noinline)) int NameMatcher::FirstMatch(const NameSlot* slots, int count) {
  const int first = FirstOccupied(slots, count);
  return first == count ? kNotFound : Search(slots, first, count);
}

__attribute__((always_inline)) inline void NameMatcher::Fill(std::size_t from, bool* char_start, Window& w) const {
  const auto* name = reinterpret_cast<const std::uint8_t*>(name_);
  const std::size_t end = length_ - from < kWindowBytes ? length_ : from + kWindowBytes;
  w.length = end - from;
  w.starts_end = end == length_ ? w.length : kWindowStarts;
  if (!ansi_.double_byte()) {
    // Locals: the byte stores could alias members, which the loop would then reload.
    const std::uint8_t* const lower = ansi_.LowerTable();
    const std::uint8_t* const source = name + from;
    std::uint8_t* const lowered = w.lowered;
    for (std::size_t i = 0, n = w.length; i < n; ++i) lowered[i] = lower[source[i]];
    return;
  }
  // Locals again, for the same reason.
  AnsiCase& ansi = ansi_;
  const std::uint8_t* const lower = ansi.LowerTable();
  const std::size_t total = length_, n = w.length;
  std::uint8_t* const lowered = w.lowered;
  bool* const starts = w.starts;
  std::size_t i = 0;
  if (!*char_start) {  // the window begins at the trail byte of a character
    lowered[0] = ansi.LowerPair(name[from - 1], name[from])[1];
    starts[0] = false;
    i = 1;
  }
  while (i < n) {
    const std::size_t at = from + i;
    const std::uint8_t b = name[at];
    starts[i] = true;
    if (ansi.IsLead(b) && at + 1 < total) {
      const std::uint8_t* pair = ansi.LowerPair(b, name[at + 1]);
      lowered[i] = pair[0];
      if (i + 1 < n) {
        lowered[i + 1] = pair[1];
        starts[i + 1] = false;
      }
      i += 2;
    } else {
      lowered[i] = lower[b];
      i += 1;
    }
  }
  // The next window begins inside this one; a pair may straddle its start.
  if (from + kWindowStarts < length_) *char_start = w.starts[kWindowStarts];
}

// Single-byte code pages: every byte is a character, lowered by itself as
// it is compared. An entry is read no further than the window could hold
// it, and looked for at each position that holds its first byte, its last
// byte asked before the bytes between.
__attribute__((always_inline)) inline NameMatcher::Look NameMatcher::LookSingleByte(const std::uint8_t* entry,
                                                                                    const Window& w) const {
  const std::uint8_t* const lower = ansi_.LowerTable();
  const std::uint8_t first = lower[entry[0]];
  if (entry[1] == 0) {  // one byte
    const std::uint8_t* const end = w.lowered + std::min(w.starts_end, w.length);
    return FindByte(w.lowered, end, first) != end ? Look::kFound : Look::kNotFound;
  }
  const std::size_t n = EntryLength(entry, std::min(kLongestEntry, w.length + 1));
  if (n > w.length) return Look::kRuledOut;
  const std::uint8_t last = lower[entry[n - 1]];
  const std::uint8_t* const end = w.lowered + std::min(w.starts_end, w.length - n + 1);
  for (const std::uint8_t* at = FindByte(w.lowered, end, first); at != end; at = FindByte(at + 1, end, first)) {
    if (at[n - 1] != last) continue;
    std::size_t k = 1;
    while (k + 1 < n && lower[entry[k]] == at[k]) ++k;
    if (k + 1 >= n) return Look::kFound;
  }
  return Look::kNotFound;
}

// Double-byte code pages: the entry is lowered by characters first, a
// double-byte character as one unit, no further than the window can hold
// it; then looked for as a block where a character begins.
__attribute__((always_inline)) inline NameMatcher::Look NameMatcher::LookDoubleByte(const std::uint8_t* entry,
                                                                                    const Window& w,
                                                                                    const TripleFilter* filter) {
  std::uint8_t lowered[kLongestEntry];
  std::size_t n = 0;
  while (n < kLongestEntry && entry[n] != 0) {
    if (n >= w.length) return Look::kRuledOut;  // longer than the window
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
  if (n > w.length || (filter != nullptr && n > 1 && filter->RulesOutLowered(lowered, n, w.lowered)))
    return Look::kRuledOut;
  const std::uint8_t first = lowered[0], last = lowered[n - 1];
  const std::uint8_t* const base = w.lowered;
  const std::uint8_t* const end = base + std::min(w.starts_end, w.length - n + 1);
  for (const std::uint8_t* at = FindByte(base, end, first); at != end; at = FindByte(at + 1, end, first)) {
    if (!w.starts[at - base] || at[n - 1] != last) continue;
    if (std::memcmp(at + 1, lowered + 1, n - 1) == 0) return Look::kFound;
  }
  return Look::kNotFound;
}

namespace {
const std::uint8_t* EntryOf(const NameSlot* slots, int i) {
  return reinterpret_cast<const std::uint8_t*>(slots[i].Text);
}
}  // namespace

template <bool DoubleByte>
__attribute__((always_inline)) inline NameMatcher::Look NameMatcher::LookAt(const std::uint8_t* entry, const Window& w,
                                                                            const TripleFilter* filter) {
  if constexpr (DoubleByte) {
    return LookDoubleByte(entry, w, filter);
  } else {
    static_cast<void>(filter);  // the single-byte filter goes over the slots itself
    return LookSingleByte(entry, w);
  }
}

template <bool DoubleByte>
__attribute__((always_inline)) inline int NameMatcher::LookUnfiltered(const NameSlot* slots, int* i, int end,
                                                                      const Window& w, int enough) {
  for (int looked = 0; *i < end && looked != enough; ++*i) {
    if (EntryOf(slots, *i)[0] == 0) continue;
    const Look found = LookAt<DoubleByte>(EntryOf(slots, *i), w, nullptr);
    if (found == Look::kFound) return *i;
    looked += found == Look::kNotFound ? 1 : 0;
  }
  return kNotFound;
}

__attribute__((always_inline)) inline int NameMatcher::JudgeFilterDoubleByte(const NameSlot* slots, int* i, int end,
                                                                             const Window& w,
                                                                             const TripleFilter& filter, bool* keep) {
  int asked = 0, let_through = 0;
  for (; *i < end && asked < kJudgedAfter; ++*i) {
    if (EntryOf(slots, *i)[0] == 0) continue;
    const Look found = LookAt<true>(EntryOf(slots, *i), w, &filter);
    if (found == Look::kFound) return *i;
    ++asked;
    let_through += found == Look::kNotFound ? 1 : 0;
  }
  *keep = let_through * 4 <= asked * 3;
  return kNotFound;
}

// The filter goes over the slots; what it lets through is looked for. It
// is judged by the slots it went over for each that it let through.
__attribute__((always_inline)) inline int NameMatcher::FilterSingleByte(const NameSlot* slots, int* i, int end,
                                                                        const Window& w, TripleFilter& filter) {
  const std::uint8_t* const lower = ansi_.LowerTable();
  const std::size_t fit = std::min(kLongestEntry, w.length);
  int went_over = 0, let_through = 0;
  while (*i < end && (went_over < kJudgedAfter || let_through * 4 <= went_over * 3)) {
    const int candidate = filter.NextCandidate(slots, *i, end, lower, w.lowered, fit);
    if (candidate == end) return *i = end, kNotFound;
    went_over += candidate - *i + 1;
    ++let_through;
    if (LookAt<false>(EntryOf(slots, candidate), w, nullptr) == Look::kFound) return candidate;
    *i = candidate + 1;
  }
  return kNotFound;
}

template <bool DoubleByte>
__attribute__((always_inline)) inline int NameMatcher::LookRest(const NameSlot* slots, int i, int end, const Window& w,
                                                                const TripleFilter* filter) {
  for (; i < end; ++i)
    if (EntryOf(slots, i)[0] != 0 && LookAt<DoubleByte>(EntryOf(slots, i), w, filter) == Look::kFound) return i;
  return kNotFound;
}

// Three runs over the slots: without the filter until it would pay, with
// it while it is judged, then with it or without it as it was judged. No
// entry pays for the bookkeeping of another run.
template <bool DoubleByte>
__attribute__((always_inline)) inline int NameMatcher::SearchWindow(const NameSlot* slots, int first, int end,
                                                                    const Window& w, TripleFilter& filter) {
  int i = first;
  const int enough = w.length < kShortestFilteredWindow ? -1 : DoubleByte ? 2 * kBuildAfter : kBuildAfter;
  int found = LookUnfiltered<DoubleByte>(slots, &i, end, w, enough);
  if (found != kNotFound || i == end) return found;
  filter.Build(w);
  bool keep = false;
  if constexpr (DoubleByte) {
    found = JudgeFilterDoubleByte(slots, &i, end, w, filter, &keep);
  } else {
    found = FilterSingleByte(slots, &i, end, w, filter);
  }
  // Unless it rules out enough, it is not asked again.
  return found != kNotFound ? found : LookRest<DoubleByte>(slots, i, end, w, keep ? &filter : nullptr);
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
  TripleFilter filter;
  for (std::size_t from = 0; from < length_ && best > first; from += kWindowStarts) {
    Fill(from, &char_start, w);
    const int found = double_byte ? SearchWindow<true>(slots, first, best, w, filter)
                                  : SearchWindow<false>(slots, first, best, w, filter);
    if (found != kNotFound) best = found;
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
