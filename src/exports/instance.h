// The one per-process state behind the exports. The DLL builds it over the
// real system at the first call (instance_win32.cpp); host tests bind it to
// a simulated process. The exports reach it through two pointers read
// inline, so that the hot queries cost no call of their own.
#pragma once

#include <atomic>

#include "sections/library_state.h"

#ifdef _WIN32
#include "platform/win32/win32_platform.h"
#endif

namespace dravolin {

namespace instance {
extern std::atomic<LibraryState*> state;
// Builds (or, in tests, finds) the state, publishes it, returns it.
LibraryState& Bind();
}  // namespace instance

inline LibraryState& Instance() {
  LibraryState* state = instance::state.load(std::memory_order_acquire);
  return __builtin_expect(state != nullptr, 1) ? *state : instance::Bind();
}

// The clock of the throttled queries. The DLL's is the system's tick count,
// read with no object and no virtual call; the host tests' is the bound
// simulated process's.
#ifdef _WIN32
struct SystemClock {
  static std::uint32_t TickCount() { return win32::Processes::Now(); }
};
inline SystemClock Clock() { return {}; }
inline std::uint32_t SystemClockNow() { return SystemClock::TickCount(); }
#else
inline ProcessOs& Clock() { return Instance().os().processes; }
// In the host build the clock is the bound simulated process's.
inline std::uint32_t SystemClockNow() { return Clock().TickCount(); }
#endif

}  // namespace dravolin
