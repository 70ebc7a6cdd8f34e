#include "lists/name_lists.h"

#include <cstring>

#include "dravolin/results.h"
#include "lists/match_rule.h"
#include "sections/section_writer.h"
#include "sections/untrusted_fields.h"

namespace dravolin {
namespace {

// The fields of a list, wherever its section keeps them. A free-slot list
// has no cursor or count.
struct ListFields {
  std::int32_t* next;
  std::int32_t* count;
  NameSlot* slots;
  bool cursor() const { return next != nullptr; }
  // The slots that tests and erasures look at.
  int scanned() const { return cursor() ? ClampedCount(*count, DRAVOLIN_CURSOR_POSITIONS) : DRAVOLIN_NAME_SLOTS; }
};

ListFields FieldsOf(MainSegment& m, NameList /*list*/) { return {&m.ExceptNext, &m.ExceptCount, m.ExceptNames}; }
ListFields FieldsOf(ExceptSegment& e, NameList list) {
  CursorListBlock& b = list == NameList::kInjectExcept ? e.InjectExcept : e.ClipboardExcept;
  return {&b.Next, &b.Count, b.Names};
}
ListFields FieldsOf(QmvSegment& q, NameList list) {
  return {nullptr, nullptr, list == NameList::kQmvProtectProcess ? q.QmvProtectNames : q.QmvDocumentNames};
}

void CursorInsert(const ListFields& list, const char* name) {
  std::int32_t cursor = Load(*list.next);
  if (cursor < 0 || cursor >= DRAVOLIN_CURSOR_POSITIONS) cursor = 0;  // a foreign writer's value
  StoreText(list.slots[cursor].Text, name);
  ++cursor;
  if (Load(*list.count) < cursor) Store(*list.count, cursor);  // the count first: see integrity.h
  if (cursor >= DRAVOLIN_CURSOR_POSITIONS) cursor = 0;
  Store(*list.next, cursor);
}

std::int32_t FreeSlotInsert(const ListFields& list, const char* name) {
  int first_empty = -1;
  for (int i = 0; i < DRAVOLIN_NAME_SLOTS && first_empty < 0; ++i)
    if (Load(list.slots[i].Text[0]) == '\0') first_empty = i;
  if (first_empty < 0) return DRAVOLIN_LIST_FULL;
  if (name[0] != '\0') StoreText(list.slots[first_empty].Text, name);
  return DRAVOLIN_OK;
}

enum class Op { kInsert, kErase };

// The test is the hot path (every protect-flag evaluation makes two): a
// function of its own, which the writers' code does not weigh down.
template <typename Layout>
std::int32_t Test(LibraryState& state, NameList which, const char* name) {
  const SectionView<Layout> view(state);
  if (!view) return DRAVOLIN_NOT_LISTED;
  const ListFields list = FieldsOf(*view, which);
  NameMatcher matcher(state.ansi_case(), name);
  return matcher.FirstMatch(list.slots, list.scanned()) >= 0 ? DRAVOLIN_LISTED : DRAVOLIN_NOT_LISTED;
}

template <typename Layout>
std::int32_t Run(LibraryState& state, NameList which, Op op, const char* name) {
  // Attach first, as every export does; then refuse what does not fit.
  const SectionView<Layout> view(state);
  if (!view) return DRAVOLIN_FAILED;
  if (op == Op::kInsert && !FitsField<DRAVOLIN_NAME_SLOT_SIZE>(name)) return DRAVOLIN_FAILED;
  // The locale is asked before the lock: the single-byte tables, and the
  // rows of the name's own lead bytes. Entries' lead bytes found under the
  // lock are the rare remainder.
  const ListFields unlocked = FieldsOf(*view, which);
  PrepareLowering(state.ansi_case(), name, unlocked.slots, unlocked.scanned());
  SectionWriter<Layout> writer(state);
  if (!writer) return DRAVOLIN_FAILED;
  const ListFields list = FieldsOf(*writer, which);
  NameMatcher matcher(state.ansi_case(), name);
  const int match = matcher.FirstMatch(list.slots, list.scanned());
  if (op == Op::kInsert) {
    if (match >= 0) return DRAVOLIN_OK;  // an entry already covers the name
    if (!list.cursor()) return FreeSlotInsert(list, name);
    CursorInsert(list, name);
  } else if (match >= 0) {
    char* slot = list.slots[match].Text;
    if (list.cursor()) {
      std::memcpy(slot, kErasedNameMark, sizeof kErasedNameMark);
    } else {
      std::memset(slot, 0, DRAVOLIN_NAME_SLOT_SIZE);
    }
  }
  return DRAVOLIN_OK;
}

std::int32_t Dispatch(LibraryState& state, NameList list, Op op, const char* name) {
  if (name == nullptr) name = "";
  switch (list) {
    case NameList::kExcept:
      return Run<MainSegment>(state, list, op, name);
    case NameList::kInjectExcept:
    case NameList::kClipboardExcept:
      return Run<ExceptSegment>(state, list, op, name);
    case NameList::kQmvProtectProcess:
    case NameList::kQmvDocumentName:
      return Run<QmvSegment>(state, list, op, name);
  }
  return DRAVOLIN_FAILED;
}

}  // namespace

std::int32_t InsertName(LibraryState& state, NameList list, const char* name) {
  return Dispatch(state, list, Op::kInsert, name);
}
std::int32_t EraseName(LibraryState& state, NameList list, const char* name) {
  return Dispatch(state, list, Op::kErase, name);
}
std::int32_t IsNameListed(LibraryState& state, NameList list, const char* name) {
  if (name == nullptr) name = "";
  switch (list) {
    case NameList::kExcept:
      return Test<MainSegment>(state, list, name);
    case NameList::kInjectExcept:
    case NameList::kClipboardExcept:
      return Test<ExceptSegment>(state, list, name);
    case NameList::kQmvProtectProcess:
    case NameList::kQmvDocumentName:
      return Test<QmvSegment>(state, list, name);
  }
  return DRAVOLIN_NOT_LISTED;
}

}  // namespace dravolin
