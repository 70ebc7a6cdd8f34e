// The match rule shared by every name list: the entry, lowered under the
// process's ANSI code page, occurs somewhere in the lowered name, with
// double-byte characters as units (a match never begins at a trail byte).
// An empty entry never matches.
//
// The name is lowered once per operation, into a window of fixed size; a
// name longer than the window is lowered and searched window by window,
// with an overlap of one entry's length, so that nothing is allocated and
// a name of any length is matched whole.
//
// An entry is looked at no further than the window can hold it: one longer
// than what remains is ruled out by its length. Where it could fit, it is
// looked for at each position where its first byte occurs, its last byte
// asked before the bytes between, with word-at-a-time scans. Lists of more
// than a few entries against windows of some length have a filter besides:
// a set of the window's byte triples, built once the entries looked for
// have outnumbered what building it costs, rules an entry out by a triple
// from where it departs from the name's start (a random entry at its first
// bytes, one that shares the name's prefix right after it), and is no
// longer asked once it has let most entries through.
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
  // kNotFound. Empty slots (first byte 0) are passed over, before the name
  // is looked at: a test of an empty list costs a scan of first bytes. An
  // entry is read within its slot, at most 259 characters.
  int FirstMatch(const NameSlot* slots, int count);

  // The first slot whose first byte is not zero, or count.
  static int FirstOccupied(const NameSlot* slots, int count);

 private:
  static constexpr std::size_t kLongestEntry = DRAVOLIN_NAME_SLOT_SIZE - 1;
  static constexpr std::size_t kWindowStarts = 2048;  // positions at which a window's matches may begin
  static constexpr std::size_t kWindowBytes = kWindowStarts + kLongestEntry - 1;

  struct Window {
    std::uint8_t lowered[kWindowBytes];
    bool starts[kWindowBytes];   // a character begins here (double-byte code pages only)
    std::size_t length = 0;      // bytes of the name in the window
    std::size_t starts_end = 0;  // matches may begin below this
  };

  // The byte triples of the window, as a hashed set (match_rule.cpp).
  class TripleFilter;
  // What looking for an entry in a window found.
  enum class Look { kRuledOut, kNotFound, kFound };  // ruled out: by its length or its triples, unscanned

  int Search(const NameSlot* slots, int first, int count);
  // Lowers the name from `from` into w; *char_start says whether `from`
  // begins a character, and is set for the next window's first position.
  void Fill(std::size_t from, bool* char_start, Window& w) const;
  // The first of slots[first, end) whose entry occurs in the window, or
  // kNotFound, under a code page of each kind.
  template <bool DoubleByte>
  int SearchWindow(const NameSlot* slots, int first, int end, const Window& w, TripleFilter& filter);
  // The runs of SearchWindow over the slots from *i, each giving the slot
  // found or kNotFound with *i where it stopped: without the filter until
  // `enough` entries were looked for; with it while it is judged (double-
  // byte: *keep says whether it rules out enough; single-byte: it goes over
  // the slots itself); and the rest, with `filter` or without.
  template <bool DoubleByte>
  int LookUnfiltered(const NameSlot* slots, int* i, int end, const Window& w, int enough);
  int JudgeFilterDoubleByte(const NameSlot* slots, int* i, int end, const Window& w, const TripleFilter& filter,
                            bool* keep);
  int FilterSingleByte(const NameSlot* slots, int* i, int end, const Window& w, TripleFilter& filter);
  template <bool DoubleByte>
  int LookRest(const NameSlot* slots, int i, int end, const Window& w, const TripleFilter* filter);
  template <bool DoubleByte>
  Look LookAt(const std::uint8_t* entry, const Window& w, const TripleFilter* filter);
  Look LookSingleByte(const std::uint8_t* entry, const Window& w) const;
  Look LookDoubleByte(const std::uint8_t* entry, const Window& w, const TripleFilter* filter);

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
