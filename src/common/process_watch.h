// The sweeps' view of a table of process ids: a handle held to the process
// of each slot, opened when an id first appears there and closed when it
// leaves, so that a sweep costs what changed since the last one. A sweep
// asks the held handles together, up to 64 in one zero-time wait, and opens
// only the ids that are new. A held handle also keeps the process's id from
// being reused while the slot names it, so a slot that still holds the id
// still means the process the handle was opened for.
#pragma once

#include <cstdint>
#include <mutex>

#include "common/liveness.h"
#include "platform/process_os.h"

namespace dravolin {

class ProcessWatch {
 public:
  static constexpr int kSlots = GoneProcesses::kCapacity;

  explicit ProcessWatch(ProcessOs& os) : os_(os) {}
  ~ProcessWatch();
  ProcessWatch(const ProcessWatch&) = delete;
  ProcessWatch& operator=(const ProcessWatch&) = delete;

  // The distinct ids among ids[0..kSlots) (0 is a free slot) whose processes
  // have ended by now. An id whose process cannot be opened is probed as
  // IsProcessDead probes, at every sweep: a refused open means alive.
  GoneProcesses Sweep(const std::uint32_t (&ids)[kSlots]);

 private:
  struct Slot {
    std::uint32_t pid = 0;  // the id the handle was opened for
    OsHandle handle = 0;    // 0: none held (free slot, or the open failed)
  };
  void Follow(Slot& slot, std::uint32_t pid, GoneProcesses& gone);
  void WaitAll(const OsHandle* handles, const std::uint32_t* pids, int count, GoneProcesses& gone);

  ProcessOs& os_;
  std::mutex mutex_;  // threads of one process sweeping the same table
  Slot slots_[kSlots];
};

}  // namespace dravolin
