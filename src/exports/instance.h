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

// The clock of the throttled queries, of its final type where there is one.
#ifdef _WIN32
using InstanceClock = win32::Processes;
#else
using InstanceClock = ProcessOs;
#endif

namespace instance {
extern std::atomic<LibraryState*> state;
extern std::atomic<InstanceClock*> clock;
// Builds (or, in tests, finds) the state, publishes both pointers, returns the state.
LibraryState& Bind();
}  // namespace instance

inline LibraryState& Instance() {
  LibraryState* state = instance::state.load(std::memory_order_acquire);
  return state != nullptr ? *state : instance::Bind();
}

inline InstanceClock& Clock() {
  InstanceClock* clock = instance::clock.load(std::memory_order_acquire);
  if (clock == nullptr) {
    instance::Bind();
    clock = instance::clock.load(std::memory_order_acquire);
  }
  return *clock;
}

}  // namespace dravolin
