// The document-protection process table: a plain set of process ids.
#pragma once

#include <cstdint>

#include "protect/throttle.h"
#include "sections/library_state.h"

namespace dravolin {

// DRAVOLIN_OK; DRAVOLIN_FAILED when the section or its lock is unavailable.
// Process id 0 marks a free slot and is ignored; a new id with all 255
// slots taken changes nothing.
std::int32_t AddQmvDepend(LibraryState& state, std::uint32_t pid);
std::int32_t DelQmvDepend(LibraryState& state, std::uint32_t pid);

// 1 when a process id is registered, else 0; mode 1 sweeps ended processes
// first. Evaluates at most once a second per process; the clock as for
// GetProtectFlag.
std::int32_t EvaluateQmvProtectFlag(LibraryState& state, std::int32_t mode, std::uint32_t now);
template <typename Clock>
std::int32_t GetQmvProtectFlag(LibraryState& state, std::int32_t mode, Clock& clock) {
  const std::uint32_t now = clock.TickCount();
  if (CacheAnswers(state.qmv_protect_flag_cache, now)) return CachedFlag(state.qmv_protect_flag_cache);
  return EvaluateQmvProtectFlag(state, mode, now);
}
inline std::int32_t GetQmvProtectFlag(LibraryState& state, std::int32_t mode) {
  return GetQmvProtectFlag(state, mode, state.os().processes);
}

}  // namespace dravolin
