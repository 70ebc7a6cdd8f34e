// The five name lists. Three are cursor lists (a ring of 254 positions in
// which an erased entry keeps its slot under a mark); two are free-slot
// lists (255 slots, an insert into a full list answers 2).
//
// Results: a test answers 0 when the name is listed and 1 when not (also
// when the section cannot be attached). Inserts and erasures answer 0, and
// 1 when the section cannot be attached or its writer lock not taken. A
// name of 260 characters or more does not fit a slot and is refused with 1:
// a cut entry would match more names than the caller gave.
#pragma once

#include <cstdint>

#include "library_state.h"

namespace dravolin {

enum class NameList { kExcept, kInjectExcept, kClipboardExcept, kQmvProtectProcess, kQmvDocumentName };

std::int32_t InsertName(LibraryState& state, NameList list, const char* name);
std::int32_t EraseName(LibraryState& state, NameList list, const char* name);
std::int32_t IsNameListed(LibraryState& state, NameList list, const char* name);

// "???.???" and its zero: written over an erased cursor-list entry.
constexpr char kErasedNameMark[8] = "???.???";

// Cursor positions: 0..253; the 255th slot is never used by these lists.
constexpr int kCursorPositions = 254;

}  // namespace dravolin
