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

// T, const where the layout is (a reader's view).
template <typename T, typename Layout>
using LikeLayout = std::conditional_t<std::is_const_v<Layout>, const T, T>;

// The fields of a list, wherever its section keeps them. A free-slot list
// has no cursor or count.
template <typename Layout>
struct ListFields {
  LikeLayout<std::int32_t, Layout>* next;
  LikeLayout<std::int32_t, Layout>* count;
  LikeLayout<NameSlot, Layout>* slots;
  bool cursor() const { return next != nullptr; }
  // The slots that tests and erasures look at.
  int scanned() const { return cursor() ? ClampedCount(*count, DRAVOLIN_CURSOR_POSITIONS) : DRAVOLIN_NAME_SLOTS; }
};

template <typename Layout>
ListFields<Layout> FieldsOf(Layout& layout, NameList list) {
  using Plain = std::remove_const_t<Layout>;
  if constexpr (std::is_same_v<Plain, MainSegment>) {
    return {&layout.ExceptNext, &layout.ExceptCount, layout.ExceptNames};
  } else if constexpr (std::is_same_v<Plain, ExceptSegment>) {
    auto& b = list == NameList::kInjectExcept ? layout.InjectExcept : layout.ClipboardExcept;
    return {&b.Next, &b.Count, b.Names};
  } else {
    return {nullptr, nullptr, list == NameList::kQmvProtectProcess ? layout.QmvProtectNames : layout.QmvDocumentNames};
  }
}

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
std::int32_t FreeSlotInsert(const ListFields<Layout>& list, const char* name) {
  int first_empty = kNotFound;
  for (int i = 0; i < DRAVOLIN_NAME_SLOTS && first_empty == kNotFound; ++i)
    if (Load(list.slots[i].Text[0]) == '\0') first_empty = i;
  if (first_empty == kNotFound) return DRAVOLIN_LIST_FULL;
  if (name[0] != '\0') StoreText(list.slots[first_empty].Text, name);
  return DRAVOLIN_OK;
}

enum class Op { kInsert, kErase };

// The test is the hot path (every protect-flag evaluation makes two): a
// function of its own, which the writers' code does not weigh down.
template <typename Layout>
int FirstEntry(LibraryState& state, NameList which, const char* name) {
  const SectionView<Layout> view(state);
  if (!view) return kNotFound;
  const auto list = FieldsOf(*view, which);
  NameMatcher matcher(state.ansi_case(), name);
  return matcher.FirstMatch(list.slots, list.scanned());
}

template <typename Layout>
std::int32_t Test(LibraryState& state, NameList which, const char* name) {
  return FirstEntry<Layout>(state, which, name) != kNotFound ? DRAVOLIN_LISTED : DRAVOLIN_NOT_LISTED;
}

template <typename Layout>
std::int32_t Run(LibraryState& state, NameList which, Op op, const char* name) {
  // Attach first, as every export does; then refuse what does not fit.
  const SectionView<Layout> view(state);
  if (!view) return DRAVOLIN_FAILED;
  if (op == Op::kInsert && !FitsField<DRAVOLIN_NAME_SLOT_SIZE>(name)) return DRAVOLIN_FAILED;
  // The locale is asked before the lock: the single-byte tables, and the
  // rows of every lead byte of the name and the entries. A lead byte that
  // another writer stores meanwhile is the rare remainder.
  const auto unlocked = FieldsOf(*view, which);
  PrepareLowering(state.ansi_case(), name, unlocked.slots, unlocked.scanned());
  const SectionWriter<Layout> writer(view);
  if (!writer) return DRAVOLIN_FAILED;
  const auto list = FieldsOf(*writer, which);
  NameMatcher matcher(state.ansi_case(), name);
  const int match = matcher.FirstMatch(list.slots, list.scanned());
  if (op == Op::kInsert) {
    if (match != kNotFound) return DRAVOLIN_OK;  // an entry already covers the name
    if (!list.cursor()) return FreeSlotInsert(list, name);
    CursorInsert(list, name);
  } else if (match != kNotFound) {
    char* slot = list.slots[match].Text;
    if (list.cursor()) {
      std::memcpy(slot, kErasedNameMark, sizeof kErasedNameMark);
    } else {
      std::memset(slot, 0, DRAVOLIN_NAME_SLOT_SIZE);
    }
  }
  return DRAVOLIN_OK;
}

// The section that holds a list, as a layout type: visit(LayoutTag<Layout>{}),
// or `outside` for a value that names no list.
template <typename Layout>
struct LayoutTag {
  using type = Layout;
};
template <typename Layout>
constexpr bool kHoldsLists = !std::is_same_v<Layout, AdminLogSegment>;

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

std::int32_t Dispatch(LibraryState& state, NameList list, Op op, const char* name) {
  if (name == nullptr) name = "";
  return OnListSection(list, std::int32_t{DRAVOLIN_FAILED},
                       [&](auto tag) { return Run<typename decltype(tag)::type>(state, list, op, name); });
}

template <typename Layout>
ListContents Contents(LibraryState& state, NameList which) {
  const auto* layout = state.Attach<Layout>();
  if (layout == nullptr) return {};
  const auto fields = FieldsOf(*layout, which);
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

std::int32_t InsertName(LibraryState& state, NameList list, const char* name) {
  return Dispatch(state, list, Op::kInsert, name);
}
std::int32_t EraseName(LibraryState& state, NameList list, const char* name) {
  return Dispatch(state, list, Op::kErase, name);
}
std::int32_t IsNameListed(LibraryState& state, NameList list, const char* name) {
  if (name == nullptr) name = "";
  return OnListSection(list, std::int32_t{DRAVOLIN_NOT_LISTED},
                       [&](auto tag) { return Test<typename decltype(tag)::type>(state, list, name); });
}

}  // namespace dravolin
