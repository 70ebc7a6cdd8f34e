// The protected-process table: up to 255 process ids, each with a set of up
// to 255 non-zero dependency keys in the row of the same index.
//
// Invariants kept by every writer: a free slot has an all-zero row; a
// registered id occupies exactly one slot; a key occurs once in a row; a
// registered id has at least one key.
#pragma once

#include <cstdint>

#include "library_state.h"

namespace dravolin {

// 0 after registering (key 0 counts as 1); 1 when the section is unavailable.
// A new id with all slots taken, a new key with the row full, and id 0
// change nothing and still answer 0.
std::int32_t AddDepend(LibraryState& state, std::uint32_t pid, std::int32_t key);
// 0 when the id is not registered afterwards; 1 while other keys remain or
// when the section is unavailable. Key 0 removes the whole registration.
std::int32_t DelDepend(LibraryState& state, std::uint32_t pid, std::int32_t key);

// Sweeps ended processes; 1 while a registered process remains, else 0.
std::int32_t SetProtectFlag(LibraryState& state);
// The number of registered processes, without a sweep.
std::int32_t GetProtectCount(LibraryState& state);
// 1 when this process is to be protected; at most one evaluation a second.
std::int32_t GetProtectFlag(LibraryState& state);

}  // namespace dravolin
