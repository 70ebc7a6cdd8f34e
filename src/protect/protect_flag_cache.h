// The per-process cache of a throttled protect-flag query (throttle.h has
// its rules). The process's one state holds one for each of the two queries.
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

}  // namespace dravolin
