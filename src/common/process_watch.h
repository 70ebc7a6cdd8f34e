// The sweeps' view of a table of process ids: handles held to the process
// of each slot, opened when an id first appears there and closed when it
// leaves, so that a sweep costs what changed since the last one. A sweep
// asks the held handles together, up to 64 in one zero-time wait, and opens
// only the ids that are new. A held handle also keeps the process's id from
// being reused while the slot names it, so a slot that still holds the id
// still means the process the handle was opened for.
//
// The handles live in the host process, which may close one by mistake and
// have its value reused for an object of its own. So each slot holds two
// handles to its process, and the sweeps take turns with them: a value the
// host took over answers for the wrong object at most until the next sweep,
// which asks the other handle. While one of the two is the watch's own, it
// keeps the id from being reused, so a handle that names a process of the
// slot's id names the slot's process. A process is reported ended when
// both of its handles say so; when only one does, the watch checks that it
// still names a process of the slot's id, and one that does not is the
// host's now: it is dropped without being closed, and the id is opened
// anew. A handle is closed only after the same check.
#pragma once

#include <atomic>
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
  // IsProcessDead probes, at every sweep: a refused open means alive. An id
  // found gone without a held handle is not pinned (GoneProcesses::Confirmed).
  GoneProcesses Sweep(const std::uint32_t (&ids)[kSlots]);
  // Whether the watch holds no handle at all: with an empty table, a sweep
  // would then find nothing to do. Read without its lock.
  bool FollowsNone() const { return followed_.load(std::memory_order_relaxed) == 0; }

 private:
  struct Slot {
    std::uint32_t pid = 0;     // the id the slot follows
    OsHandle handles[2] = {};  // 0: none held (free slot, or the open failed)
    bool Held() const { return handles[0] != 0 || handles[1] != 0; }
  };
  // The handle of a slot that a sweep of this parity asks.
  static int Turn(const Slot& slot, int parity) { return slot.handles[parity] != 0 ? parity : 1 - parity; }
  void Follow(Slot& slot, std::uint32_t pid, GoneProcesses& gone);
  void Open(Slot& slot, GoneProcesses& gone);
  void Reopen(Slot& slot, GoneProcesses& gone);
  void Drop(Slot& slot);
  void ReportEnded(Slot& slot, int which, GoneProcesses& gone);
  void ReportAllEnded(const int* batch, int count, int parity, GoneProcesses& gone);
  void WaitAll(const int* held, int count, int parity, GoneProcesses& gone);
  void ProbeAfterFailedWait(const int* batch, int count, int parity, GoneProcesses& gone);

  ProcessOs& os_;
  std::mutex mutex_;  // threads of one process sweeping the same table
  Slot slots_[kSlots];
  std::atomic<int> followed_{0};  // slots with an id; written under mutex_
  unsigned sweeps_ = 0;
};

}  // namespace dravolin
