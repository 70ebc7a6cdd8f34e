// Processes, time and the paths of modules.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/os_types.h"

namespace dravolin {

enum class Module { kExecutable, kLibrary };

class ProcessOs {
 public:
  // Gone: no such process, or it has exited. A process that the caller may
  // not open is alive: sweeps by sandboxed callers must not wipe the state
  // of processes above them.
  virtual Liveness ProbeProcess(std::uint32_t pid) = 0;
  virtual std::uint32_t TickCount() = 0;
  // Full path of the host executable or of this library; false (and an
  // empty buffer) when it does not fit.
  virtual bool ModulePath(Module module, char* buffer, std::size_t capacity) = 0;

 protected:
  ~ProcessOs() = default;
};

}  // namespace dravolin
