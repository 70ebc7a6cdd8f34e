#include "common/process_watch.h"

#include <algorithm>

namespace dravolin {

ProcessWatch::~ProcessWatch() {
  for (const Slot& slot : slots_)
    if (slot.handle != 0) os_.CloseWatch(slot.handle);
}

GoneProcesses ProcessWatch::Sweep(const std::uint32_t (&ids)[kSlots]) {
  const std::lock_guard<std::mutex> lock(mutex_);
  GoneProcesses gone;
  OsHandle handles[kSlots];
  std::uint32_t pids[kSlots];
  int held = 0;
  for (int s = 0; s < kSlots; ++s) {
    Follow(slots_[s], ids[s], gone);
    if (slots_[s].handle != 0) {
      handles[held] = slots_[s].handle;
      pids[held] = slots_[s].pid;
      ++held;
    }
  }
  for (int first = 0; first < held; first += ProcessOs::kMaxWatchedAtOnce)
    WaitAll(handles + first, pids + first, std::min(held - first, ProcessOs::kMaxWatchedAtOnce), gone);
  gone.Seal();
  return gone;
}

// Brings the slot to the id the table holds now: a handle for another id is
// closed, and one is opened for a new id (also again each sweep while an
// open fails). An open that finds no such process means ended.
void ProcessWatch::Follow(Slot& slot, std::uint32_t pid, GoneProcesses& gone) {
  if (slot.pid != pid && slot.handle != 0) {
    os_.CloseWatch(slot.handle);
    slot.handle = 0;
  }
  slot.pid = pid;
  if (pid == 0 || slot.handle != 0) return;
  ProcessProbe why = ProcessProbe::kRunning;
  slot.handle = os_.OpenProcessToWatch(pid, &why);
  if (slot.handle == 0 && why == ProcessProbe::kNoSuchProcess) gone.Add(pid);
}

// One zero-time wait answers one ended process of the batch; it leaves the
// batch, and the rest are asked again, until none has ended. So a batch
// costs one wait, and one more per ended process.
void ProcessWatch::WaitAll(const OsHandle* handles, const std::uint32_t* pids, int count, GoneProcesses& gone) {
  OsHandle batch[ProcessOs::kMaxWatchedAtOnce];
  std::uint32_t ids[ProcessOs::kMaxWatchedAtOnce];
  std::copy(handles, handles + count, batch);
  std::copy(pids, pids + count, ids);
  while (count > 0) {
    const int ended = os_.EndedAmong(batch, count);
    if (ended == ProcessOs::kNoneEnded) return;
    if (ended == ProcessOs::kWaitFailed) {
      // Should a handle have gone bad, each process is probed as before.
      for (int i = 0; i < count; ++i)
        if (IsProcessDead(os_, ids[i]) != 0) gone.Add(ids[i]);
      return;
    }
    gone.Add(ids[ended]);
    --count;
    batch[ended] = batch[count];
    ids[ended] = ids[count];
  }
}

}  // namespace dravolin
