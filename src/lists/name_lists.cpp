#include "lists/name_lists.h"

#include <cstring>
#include <type_traits>

#include "common/not_found.h"
#include "common/untrusted_fields.h"
#include "dravolin/results.h"
#include "lists/match_rule.h"
#include "sections/section_writer.h"

namespace dravolin {
namespace {

template <typename Layout>
void CursorInsert(const ListFields<Layout>& list, const char* name) {
  std::int32_t cursor = Load(*list.next);
  if (cursor < 0 || cursor >= DRAVOLIN_CURSOR_POSITIONS) cursor = 0;  // a foreign writer's value
  StoreText(list.slots[cursor].Text, name);
  ++cursor;
  if (Load(*list.count) < cursor) Store(*list.count, cursor);  // the count first: see integrity.h
  if (cursor >= DRAVOLIN_CURSOR_POSITIONS) cursor = 0;
  Store(*list.next, cursor);
}

template <typename Layout>
Insertion FreeSlotInsert(const ListFields<Layout>& list, const char* name) {
  int first_empty = kNotFound;
  for (int i = 0; i < DRAVOLIN_NAME_SLOTS && first_empty == kNotFound; ++i)
    if (Load(list.slots[i].Text[0]) == '\0') first_empty = i;
  if (first_empty == kNotFound) return Insertion::kFull;
  if (name[0] != '\0') StoreText(list.slots[first_empty].Text, name);
  return Insertion::kStored;
}

// The test is the hot path (every protect-flag evaluation makes two): a
// function of its own, which the writers' code does not weigh down.
template <typename Layout>
int FirstEntry(LibraryState& state, NameList which, const char* name) {
  const SectionView<Layout> view(state);
  if (!view) return kNotFound;
  const auto list = ListFieldsOf(*view, which);
  const int scanned = list.scanned();
  if (scanned == 0) return kNotFound;  // an empty cursor list: no call into the matcher
  NameMatcher matcher(state.ansi_case(), name);
  return matcher.FirstMatch(list.slots, scanned);
}

template <typename Layout>
std::int32_t Test(LibraryState& state, NameList which, const char* name) {
  return FirstEntry<Layout>(state, which, name) != kNotFound ? DRAVOLIN_LISTED : DRAVOLIN_NOT_LISTED;
}

// change(list, match) under the writer lock of the list's section, where
// match is the slot of the first entry that occurs in the name (kNotFound
// for none); `failed` when the section or its lock cannot be had, or when
// the name is not `admitted` (refused once the section is attached, as
// every export attaches first).
template <typename Layout, typename Result, typename Change>
Result Locked(LibraryState& state, NameList which, const char* name, bool admitted, Result failed, Change change) {
  const SectionView<Layout> view(state);
  if (!view || !admitted) return failed;
  // The locale is asked before the lock: the single-byte tables, and the
  // rows of every lead byte of the name and the entries. A lead byte that
  // another writer stores meanwhile is the rare remainder.
  const auto unlocked = ListFieldsOf(*view, which);
  PrepareLowering(state.ansi_case(), name, unlocked.slots, unlocked.scanned());
  const SectionWriter<Layout> writer(view);
  if (!writer) return failed;
  const auto list = ListFieldsOf(*writer, which);
  NameMatcher matcher(state.ansi_case(), name);
  return change(list, matcher.FirstMatch(list.slots, list.scanned()));
}

template <typename Layout>
Insertion Insert(LibraryState& state, NameList which, const char* name) {
  return Locked<Layout>(state, which, name, FitsField<DRAVOLIN_NAME_SLOT_SIZE>(name), Insertion::kFailed,
                        [&](const ListFields<Layout>& list, int match) {
                          if (match != kNotFound) return Insertion::kCovered;
                          if (!list.cursor()) return FreeSlotInsert(list, name);
                          CursorInsert(list, name);
                          return Insertion::kStored;
                        });
}

template <typename Layout>
Erasure Erase(LibraryState& state, NameList which, const char* name, ErasedEntry* erased) {
  return Locked<Layout>(state, which, name, true, Erasure::kFailed, [&](const ListFields<Layout>& list, int match) {
    if (match == kNotFound) return Erasure::kNoMatch;
    char* slot = list.slots[match].Text;
    if (erased != nullptr) {
      erased->slot = match;
      CopyTextOut(erased->text, list.slots[match].Text);
    }
    if (list.cursor()) {
      std::memcpy(slot, kErasedNameMark, sizeof kErasedNameMark);
    } else {
      std::memset(slot, 0, DRAVOLIN_NAME_SLOT_SIZE);
    }
    return Erasure::kErased;
  });
}

template <typename Layout>
ListContents Contents(LibraryState& state, NameList which) {
  const auto* layout = state.Attach<Layout>();
  if (layout == nullptr) return {};
  const auto fields = ListFieldsOf(*layout, which);
  return {fields.slots, fields.next, fields.count};
}

}  // namespace

int FirstListedEntry(LibraryState& state, NameList list, const char* name) {
  if (name == nullptr) name = "";
  return OnListSection(list, int{kNotFound},
                       [&](auto tag) { return FirstEntry<typename decltype(tag)::type>(state, list, name); });
}

ListContents ReadList(LibraryState& state, NameList list) {
  return OnListSection(list, ListContents{},
                       [&](auto tag) { return Contents<typename decltype(tag)::type>(state, list); });
}

Insertion InsertName(LibraryState& state, NameList list, const char* name) {
  if (name == nullptr) name = "";
  return OnListSection(list, Insertion::kFailed,
                       [&](auto tag) { return Insert<typename decltype(tag)::type>(state, list, name); });
}
Erasure EraseName(LibraryState& state, NameList list, const char* name, ErasedEntry* erased) {
  if (name == nullptr) name = "";
  return OnListSection(list, Erasure::kFailed,
                       [&](auto tag) { return Erase<typename decltype(tag)::type>(state, list, name, erased); });
}
std::int32_t IsNameListed(LibraryState& state, NameList list, const char* name) {
  if (name == nullptr) name = "";
  return OnListSection(list, std::int32_t{DRAVOLIN_NOT_LISTED},
                       [&](auto tag) { return Test<typename decltype(tag)::type>(state, list, name); });
}

}  // namespace dravolin
