// The one-second throttle of the protect-flag queries.
#pragma once

#include <cstdint>

#include "library_state.h"

namespace dravolin {

// A query evaluates at most once in this many milliseconds per process.
constexpr std::uint32_t kProtectFlagPeriodMs = 1000;

// True when the cache answers: evaluated before, at most a period ago. The
// unsigned difference of two tick counts stays right across the wrap at 2^32.
inline bool CacheAnswers(const ProtectFlagCache& cache, std::uint32_t now) {
  return cache.evaluated && static_cast<std::uint32_t>(now - cache.last_tick) <= kProtectFlagPeriodMs;
}

inline void StartEvaluation(ProtectFlagCache& cache, std::uint32_t now) {
  cache.evaluated = true;
  cache.last_tick = now;
}

inline std::int32_t Remember(ProtectFlagCache& cache, std::int32_t flag) {
  cache.flag = flag;
  return flag;
}

}  // namespace dravolin
