// The one-second throttle of the protect-flag queries: the per-process
// cache of each query and its rules.
#pragma once

#include <atomic>
#include <cstdint>

namespace dravolin {

// A per-process cache of a throttled query. Any thread may evaluate; the
// fields are atomic so that racing threads at worst evaluate once more.
struct ProtectFlagCache {
  std::atomic<std::int32_t> cached_flag{1};
  std::atomic<std::uint32_t> last_tick{0};
  // The high bit until the first evaluation, then 0. A tick of 0 is a real
  // tick, so the tick alone cannot mean "never"; or-ed into the cache's age,
  // this makes a cache never evaluated older than any period.
  static constexpr std::uint32_t kNeverEvaluated = 0x80000000U;
  std::atomic<std::uint32_t> never_evaluated{kNeverEvaluated};
};

// What a protect-flag query answers when the state it asks about cannot be
// read (the section cannot be attached, or the call failed): protect.
// Protection stays on when its state is unknown.
constexpr std::int32_t kProtectWhenUnknown = 1;

// A query evaluates at most once in this many milliseconds per process.
constexpr std::uint32_t kProtectFlagPeriodMs = 1000;

// True when the cache answers: evaluated before, at most a period ago. The
// unsigned difference of two tick counts stays right across the wrap at 2^32,
// and a cache never evaluated is older than any period: one comparison, so
// that the answering path takes one branch.
inline bool CacheAnswers(const ProtectFlagCache& cache, std::uint32_t now) {
  const std::uint32_t age = static_cast<std::uint32_t>(now - cache.last_tick.load(std::memory_order_relaxed)) |
                            cache.never_evaluated.load(std::memory_order_relaxed);
  return __builtin_expect(age <= kProtectFlagPeriodMs, 1);
}

inline std::int32_t CachedFlag(const ProtectFlagCache& cache) {
  return cache.cached_flag.load(std::memory_order_relaxed);
}

inline void StartEvaluation(ProtectFlagCache& cache, std::uint32_t now) {
  cache.last_tick.store(now, std::memory_order_relaxed);
  cache.never_evaluated.store(0, std::memory_order_relaxed);
}

inline std::int32_t Remember(ProtectFlagCache& cache, std::int32_t flag) {
  cache.cached_flag.store(flag, std::memory_order_relaxed);
  return flag;
}

}  // namespace dravolin
