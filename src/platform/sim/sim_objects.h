// The kernel objects of the simulated machine.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "platform/sim/sim_kernel.h"

namespace dravolin::sim {

struct SimKernel::Object {
  enum class Type { kSection, kMutex, kEvent, kProcess, kForeign } type = Type::kForeign;
  std::string name;
  std::unique_ptr<std::uint8_t[]> bytes;  // sized exactly, so ASan sees overruns
  std::uint32_t size = 0;
  std::uint32_t owner = 0;       // mutex owner pid
  std::thread::id owner_thread;  // its owning thread; none for a holder outside the test
  int recursion = 0;
  bool abandoned = false;
  bool set = false;           // an event's state
  std::uint32_t process = 0;  // the process a process handle names...
  std::uint64_t started = 0;  // ...and when that process started
};

}  // namespace dravolin::sim
