// The document-protection process table: a plain set of process ids.
#pragma once

#include <cstdint>

#include "common/liveness.h"
#include "common/throttle.h"
#include "sections/library_state.h"

namespace dravolin {

// DRAVOLIN_OK; DRAVOLIN_FAILED when the section or its lock is unavailable.
// Process id 0 marks a free slot and is ignored; a new id with all 255
// slots taken changes nothing.
std::int32_t AddQmvDepend(LibraryState& state, std::uint32_t pid);
std::int32_t DelQmvDepend(LibraryState& state, std::uint32_t pid);

// The rule of P_GetProtectFlag, which answers the same in every process:
// 1 while a process id is registered, else 0; in mode 1 the registered
// processes that have ended do not count. It probes in mode 1 but frees
// nothing: P_GetProtectFlag frees what it found ended, dravolinctl explain
// names it.
constexpr std::int32_t kQmvSweepMode = 1;
struct QmvProtectDecision {
  std::int32_t flag = kProtectWhenUnknown;  // also when the section cannot be attached
  bool attached = false;
  int registered = 0;   // the process ids in the table, ended ones included
  GoneProcesses ended;  // mode 1: the registered processes found ended
};
QmvProtectDecision DecideQmvProtectFlag(LibraryState& state, std::int32_t mode);

// P_GetProtectFlag: the rule above, evaluated at most once a second per
// process; in mode 1 each evaluation frees the ended processes it found.
// The clock as for GetProtectFlag.
[[gnu::cold]] std::int32_t EvaluateQmvProtectFlag(LibraryState& state, std::int32_t mode, std::uint32_t now);
template <typename Clock>
std::int32_t GetQmvProtectFlag(LibraryState& state, std::int32_t mode, Clock&& clock) {
  const std::uint32_t now = clock.TickCount();
  if (CacheAnswers(state.qmv_protect_flag_cache, now)) return CachedFlag(state.qmv_protect_flag_cache);
  return EvaluateQmvProtectFlag(state, mode, now);
}

}  // namespace dravolin
