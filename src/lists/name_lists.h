// The five name lists. Three are cursor lists (a ring of 254 positions in
// which an erased entry keeps its slot under a mark); two are free-slot
// lists (255 slots, an insert into a full list answers DRAVOLIN_LIST_FULL).
//
// A test answers DRAVOLIN_LISTED or DRAVOLIN_NOT_LISTED (also when the
// section cannot be attached). An insert says whether it stored the name,
// found an entry that already covers it, found the list full, or failed (the
// section or its writer lock unavailable, or a name that does not fit); an
// erasure whether it erased an entry, found none that occurs in the name, or
// failed. The exports give both of the first two outcomes as DRAVOLIN_OK. A
// NameList value that names no list is refused as a failure. A name
// of 260 characters or more does not fit a slot and an insert refuses it
// with DRAVOLIN_FAILED: a cut entry would match more names than the caller
// gave. A null name is the empty text.
#pragma once

#include <cstdint>
#include <type_traits>

#include "common/untrusted_fields.h"
#include "sections/library_state.h"
#include "sections/section_traits.h"

namespace dravolin {

enum class NameList { kExcept, kInjectExcept, kClipboardExcept, kQmvProtectProcess, kQmvDocumentName };

// The lists, each with the name the operator's tool and its JSON give it.
struct NameListInfo {
  NameList list;
  const char* key;
};
inline constexpr NameListInfo kNameLists[] = {{NameList::kExcept, "except"},
                                              {NameList::kInjectExcept, "inject"},
                                              {NameList::kClipboardExcept, "clipboard"},
                                              {NameList::kQmvProtectProcess, "qmv-process"},
                                              {NameList::kQmvDocumentName, "qmv-document"}};

// The key of a list in kNameLists; "" for a value that names no list.
constexpr const char* NameListKey(NameList list) {
  for (const NameListInfo& l : kNameLists)
    if (l.list == list) return l.key;
  return "";
}

// The section that holds a list; kSectionCount for a value that names no
// list, which every operation then refuses.
constexpr SectionIndex SectionOfList(NameList list) {
  switch (list) {
    case NameList::kExcept:
      return kMainSection;
    case NameList::kInjectExcept:
    case NameList::kClipboardExcept:
      return kExceptSection;
    case NameList::kQmvProtectProcess:
    case NameList::kQmvDocumentName:
      return kQmvSection;
  }
  return kSectionCount;
}

enum class Insertion { kStored, kCovered, kFull, kFailed };
enum class Erasure { kErased, kNoMatch, kFailed };

// The entry an erasure took away: its slot and its text as it stood, read
// under the writer lock before the erasure wrote over it.
struct ErasedEntry {
  int slot = -1;
  char text[DRAVOLIN_NAME_SLOT_SIZE] = {};
};

Insertion InsertName(LibraryState& state, NameList list, const char* name);
// *erased, when given, is filled for kErased and left alone otherwise.
Erasure EraseName(LibraryState& state, NameList list, const char* name, ErasedEntry* erased = nullptr);
std::int32_t IsNameListed(LibraryState& state, NameList list, const char* name);
// The slot of the first entry that occurs in the name (the entry that
// decides IsNameListed), or kNotFound; kNotFound too when the section
// cannot be attached.
int FirstListedEntry(LibraryState& state, NameList list, const char* name);

// A list's fields as a reader sees them in this process's own views: its
// slots (null when its section cannot be attached) and, for a cursor list,
// its cursor and count (null for a free-slot list).
struct ListContents {
  const NameSlot* slots = nullptr;
  const std::int32_t* next = nullptr;
  const std::int32_t* count = nullptr;
};
ListContents ReadList(LibraryState& state, NameList list);

// The layouts that hold lists.
template <typename Layout>
constexpr bool kHoldsLists = !std::is_same_v<std::remove_const_t<Layout>, AdminLogSegment>;

// A layout as a value, for a visitor to name the type it was given.
template <typename Layout>
struct LayoutTag {
  using type = Layout;
};

// visit(LayoutTag<Layout>{}) for the layout of the section that holds the
// list, or `outside` for a value that names no list: the one way from a
// list to the type of its section, for the library and its tools alike.
template <typename Result, typename Visit>
Result OnListSection(NameList list, Result outside, Visit&& visit) {
  return VisitSection(SectionOfList(list), outside, [&](auto traits) -> Result {
    using Layout = typename decltype(traits)::Layout;
    if constexpr (kHoldsLists<Layout>) {
      return visit(LayoutTag<Layout>{});
    } else {
      return outside;
    }
  });
}

// T, const where the layout is (a reader's view).
template <typename T, typename Layout>
using LikeLayout = std::conditional_t<std::is_const_v<Layout>, const T, T>;

// The fields of a list in the layout of its section (SectionOfList), of
// either constness. A free-slot list has no cursor or count.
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
ListFields<Layout> ListFieldsOf(Layout& layout, NameList list) {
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

// "???.???" and its zero: written over an erased cursor-list entry. Its
// characters cannot occur in a file name, so it never matches a real path.
constexpr char kErasedNameMark[8] = "???.???";

}  // namespace dravolin
