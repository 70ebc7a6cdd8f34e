#include "lists/name_lists.h"

#include <cstring>

#include "lists/match_rule.h"
#include "sections/section_writer.h"
#include "sections/shared_memory.h"

namespace dravolin {
namespace {

constexpr std::int32_t kListed = 0;
constexpr std::int32_t kNotListed = 1;
constexpr std::int32_t kOk = 0;
constexpr std::int32_t kFailed = 1;
constexpr std::int32_t kFull = 2;

// The three fields of a cursor list, wherever its section keeps them.
struct CursorList {
  std::int32_t& next;
  std::int32_t& count;
  NameSlot* slots;
};

CursorList ExceptList(MainSegment& m) { return {m.ExceptNext, m.ExceptCount, m.ExceptNames}; }
CursorList BlockList(CursorListBlock& b) { return {b.Next, b.Count, b.Names}; }

int ScannedSlots(const CursorList& list) { return ClampedCount(list.count, kCursorPositions); }

bool CursorListHas(const CursorList& list, const NameMatcher& matcher) {
  const int count = ScannedSlots(list);
  for (int i = 0; i < count; ++i)
    if (matcher.Matches(list.slots[i])) return true;
  return false;
}

void CursorListInsert(const CursorList& list, const char* name) {
  std::int32_t cursor = Load(list.next);
  if (cursor < 0 || cursor >= kCursorPositions) cursor = 0;  // a foreign writer's value
  StoreTextCut(list.slots[cursor].Text, name);
  ++cursor;
  if (Load(list.count) < cursor) Store(list.count, cursor);
  if (cursor >= kCursorPositions) cursor = 0;
  Store(list.next, cursor);
}

void CursorListErase(const CursorList& list, const NameMatcher& matcher) {
  const int count = ScannedSlots(list);
  for (int i = 0; i < count; ++i) {
    if (matcher.Matches(list.slots[i])) {
      std::memcpy(list.slots[i].Text, kErasedNameMark, sizeof kErasedNameMark);
      return;
    }
  }
}

bool FreeSlotListHas(const NameSlot* slots, const NameMatcher& matcher) {
  for (int i = 0; i < DRAVOLIN_NAME_SLOTS; ++i)
    if (matcher.Matches(slots[i])) return true;
  return false;
}

std::int32_t FreeSlotListInsert(NameSlot* slots, const NameMatcher& matcher, const char* name) {
  int first_empty = -1;
  for (int i = 0; i < DRAVOLIN_NAME_SLOTS; ++i) {
    if (Load(slots[i].Text[0]) == '\0') {
      if (first_empty < 0) first_empty = i;
    } else if (matcher.Matches(slots[i])) {
      return kOk;
    }
  }
  if (first_empty < 0) return kFull;
  if (name[0] != '\0') StoreTextCut(slots[first_empty].Text, name);
  return kOk;
}

void FreeSlotListErase(NameSlot* slots, const NameMatcher& matcher) {
  for (int i = 0; i < DRAVOLIN_NAME_SLOTS; ++i) {
    if (matcher.Matches(slots[i])) {
      std::memset(slots[i].Text, 0, sizeof slots[i].Text);
      return;
    }
  }
}

enum class Op { kInsert, kErase, kTest };

template <typename Layout, typename Run>
std::int32_t WithSection(LibraryState& state, Op op, Run run) {
  if (op == Op::kTest) {
    Layout* view = state.Attach<Layout>();
    return view == nullptr ? kNotListed : run(*view);
  }
  SectionWriter<Layout> writer(state);
  return writer ? run(*writer) : kFailed;
}

std::int32_t RunCursor(Op op, const CursorList& list, const NameMatcher& matcher, const char* name) {
  switch (op) {
    case Op::kTest: return CursorListHas(list, matcher) ? kListed : kNotListed;
    case Op::kInsert:
      if (!CursorListHas(list, matcher)) CursorListInsert(list, name);
      return kOk;
    case Op::kErase: CursorListErase(list, matcher); return kOk;
  }
  return kFailed;
}

std::int32_t RunFreeSlot(Op op, NameSlot* slots, const NameMatcher& matcher, const char* name) {
  switch (op) {
    case Op::kTest: return FreeSlotListHas(slots, matcher) ? kListed : kNotListed;
    case Op::kInsert: return FreeSlotListInsert(slots, matcher, name);
    case Op::kErase: FreeSlotListErase(slots, matcher); return kOk;
  }
  return kFailed;
}

std::int32_t Run(LibraryState& state, NameList list, Op op, const char* name) {
  if (name == nullptr) name = "";
  if (op == Op::kInsert && !FitsField<DRAVOLIN_NAME_SLOT_SIZE>(name)) return kFailed;
  const NameMatcher matcher(state.os(), name);
  switch (list) {
    case NameList::kExcept:
      return WithSection<MainSegment>(state, op, [&](MainSegment& m) {
        return RunCursor(op, ExceptList(m), matcher, name);
      });
    case NameList::kInjectExcept:
      return WithSection<ExceptSegment>(state, op, [&](ExceptSegment& e) {
        return RunCursor(op, BlockList(e.InjectExcept), matcher, name);
      });
    case NameList::kClipboardExcept:
      return WithSection<ExceptSegment>(state, op, [&](ExceptSegment& e) {
        return RunCursor(op, BlockList(e.ClipboardExcept), matcher, name);
      });
    case NameList::kQmvProtectProcess:
      return WithSection<QmvSegment>(state, op, [&](QmvSegment& q) {
        return RunFreeSlot(op, q.QmvProtectNames, matcher, name);
      });
    case NameList::kQmvDocumentName:
      return WithSection<QmvSegment>(state, op, [&](QmvSegment& q) {
        return RunFreeSlot(op, q.QmvDocumentNames, matcher, name);
      });
  }
  return kFailed;
}

}  // namespace

std::int32_t InsertName(LibraryState& state, NameList list, const char* name) {
  return Run(state, list, Op::kInsert, name);
}
std::int32_t EraseName(LibraryState& state, NameList list, const char* name) {
  return Run(state, list, Op::kErase, name);
}
std::int32_t IsNameListed(LibraryState& state, NameList list, const char* name) {
  return Run(state, list, Op::kTest, name);
}

}  // namespace dravolin
