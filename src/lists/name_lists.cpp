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

// What an insert or an erasure did.
enum class Outcome { kStored, kCovered, kFull, kErased, kNoMatch, kFailed };

template <typename Layout>
Outcome FreeSlotInsert(const ListFields<Layout>& list, const char* name) {
  int first_empty = kNotFound;
  for (int i = 0; i < DRAVOLIN_NAME_SLOTS && first_empty == kNotFound; ++i)
    if (Load(list.slots[i].Text[0]) == '\0') first_empty = i;
  if (first_empty == kNotFound) return Outcome::kFull;
  if (name[0] != '\0') StoreText(list.slots[first_empty].Text, name);
  return Outcome::kStored;
}

enum class Op { kInsert, kErase };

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

template <typename Layout>
Outcome Run(LibraryState& state, NameList which, Op op, const char* name) {
  // Attach first, as every export does; then refuse what does not fit.
  const SectionView<Layout> view(state);
  if (!view) return Outcome::kFailed;
  if (op == Op::kInsert && !FitsField<DRAVOLIN_NAME_SLOT_SIZE>(name)) return Outcome::kFailed;
  // The locale is asked before the lock: the single-byte tables, and the
  // rows of every lead byte of the name and the entries. A lead byte that
  // another writer stores meanwhile is the rare remainder.
  const auto unlocked = ListFieldsOf(*view, which);
  PrepareLowering(state.ansi_case(), name, unlocked.slots, unlocked.scanned());
  const SectionWriter<Layout> writer(view);
  if (!writer) return Outcome::kFailed;
  const auto list = ListFieldsOf(*writer, which);
  NameMatcher matcher(state.ansi_case(), name);
  const int match = matcher.FirstMatch(list.slots, list.scanned());
  if (op == Op::kInsert) {
    if (match != kNotFound) return Outcome::kCovered;
    if (!list.cursor()) return FreeSlotInsert(list, name);
    CursorInsert(list, name);
    return Outcome::kStored;
  }
  if (match == kNotFound) return Outcome::kNoMatch;
  char* slot = list.slots[match].Text;
  if (list.cursor()) {
    std::memcpy(slot, kErasedNameMark, sizeof kErasedNameMark);
  } else {
    std::memset(slot, 0, DRAVOLIN_NAME_SLOT_SIZE);
  }
  return Outcome::kErased;
}

// The section that holds a list, as a layout type: visit(LayoutTag<Layout>{}),
// or `outside` for a value that names no list.
template <typename Layout>
struct LayoutTag {
  using type = Layout;
};
template <typename Result, typename Visit>
Result OnListSection(NameList list, Result outside, Visit visit) {
  return VisitSection(SectionOfList(list), outside, [&](auto traits) -> Result {
    using Layout = typename decltype(traits)::Layout;
    if constexpr (kHoldsLists<Layout>) {
      return visit(LayoutTag<Layout>{});
    } else {
      return outside;
    }
  });
}

Outcome Dispatch(LibraryState& state, NameList list, Op op, const char* name) {
  if (name == nullptr) name = "";
  return OnListSection(list, Outcome::kFailed,
                       [&](auto tag) { return Run<typename decltype(tag)::type>(state, list, op, name); });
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
  switch (Dispatch(state, list, Op::kInsert, name)) {
    case Outcome::kStored:
      return Insertion::kStored;
    case Outcome::kCovered:
      return Insertion::kCovered;
    case Outcome::kFull:
      return Insertion::kFull;
    default:
      return Insertion::kFailed;
  }
}
Erasure EraseName(LibraryState& state, NameList list, const char* name) {
  switch (Dispatch(state, list, Op::kErase, name)) {
    case Outcome::kErased:
      return Erasure::kErased;
    case Outcome::kNoMatch:
      return Erasure::kNoMatch;
    default:
      return Erasure::kFailed;
  }
}
std::int32_t IsNameListed(LibraryState& state, NameList list, const char* name) {
  if (name == nullptr) name = "";
  return OnListSection(list, std::int32_t{DRAVOLIN_NOT_LISTED},
                       [&](auto tag) { return Test<typename decltype(tag)::type>(state, list, name); });
}

}  // namespace dravolin
