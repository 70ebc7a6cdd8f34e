// The five name lists. Three are cursor lists (a ring of 254 positions in
// which an erased entry keeps its slot under a mark); two are free-slot
// lists (255 slots, an insert into a full list answers DRAVOLIN_LIST_FULL).
//
// A test answers DRAVOLIN_LISTED or DRAVOLIN_NOT_LISTED (also when the
// section cannot be attached). Inserts and erasures answer DRAVOLIN_OK, and
// DRAVOLIN_FAILED when the section or its writer lock is unavailable. A
// NameList value that names no list is refused the same way. A name
// of 260 characters or more does not fit a slot and an insert refuses it
// with DRAVOLIN_FAILED: a cut entry would match more names than the caller
// gave. A null name is the empty text.
#pragma once

#include <cstdint>

#include "sections/library_state.h"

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

std::int32_t InsertName(LibraryState& state, NameList list, const char* name);
std::int32_t EraseName(LibraryState& state, NameList list, const char* name);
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

// "???.???" and its zero: written over an erased cursor-list entry. Its
// characters cannot occur in a file name, so it never matches a real path.
constexpr char kErasedNameMark[8] = "???.???";

}  // namespace dravolin
