#include "common/process_watch.h"

#include <algorithm>

namespace dravolin {

ProcessWatch::~ProcessWatch() {
  for (Slot& slot : slots_) Drop(slot);
}

GoneProcesses ProcessWatch::Sweep(const std::uint32_t (&ids)[kSlots]) {
  const std::lock_guard<std::mutex> lock(mutex_);
  GoneProcesses gone;
  // An empty table that this watch follows nothing of costs one look at it.
  if (followed_ == 0 && std::all_of(ids, ids + kSlots, [](std::uint32_t id) { return id == 0; })) return gone;
  int held[kSlots];
  int count = 0;
  for (int s = 0; s < kSlots; ++s) {
    Follow(slots_[s], ids[s], gone);
    if (slots_[s].handle != 0) held[count++] = s;
  }
  for (int first = 0; first < count; first += ProcessOs::kMaxWatchedAtOnce)
    WaitAll(held + first, std::min(count - first, ProcessOs::kMaxWatchedAtOnce), gone);
  gone.Seal();
  return gone;
}

// Brings the slot to the id the table holds now: a handle for another id is
// let go, and one is opened for a new id (also again each sweep while an
// open fails).
void ProcessWatch::Follow(Slot& slot, std::uint32_t pid, GoneProcesses& gone) {
  if (slot.pid != pid) {
    Drop(slot);
    followed_ += (pid != 0 ? 1 : 0) - (slot.pid != 0 ? 1 : 0);
  }
  slot.pid = pid;
  if (pid != 0 && slot.handle == 0) Open(slot, gone);
}

// An open that finds no such process means ended; nothing pins the id.
void ProcessWatch::Open(Slot& slot, GoneProcesses& gone) {
  ProcessProbe why = ProcessProbe::kRunning;
  slot.handle = os_.OpenProcessToWatch(slot.pid, &slot.identity, &why);
  if (slot.handle == 0 && why == ProcessProbe::kNoSuchProcess) gone.Add(slot.pid);
}

// Closes the handle only while it is still the one this watch opened.
void ProcessWatch::Drop(Slot& slot) {
  if (slot.handle != 0 && os_.StillNames(slot.handle, slot.identity)) os_.CloseWatch(slot.handle);
  slot.handle = 0;
}

// A held handle answered "ended". When it still names its process, that
// process has ended and the handle pins its id. Otherwise the value is the
// host's: it is left open, and the id is opened anew and asked once.
void ProcessWatch::ReportEnded(Slot& slot, GoneProcesses& gone) {
  if (os_.StillNames(slot.handle, slot.identity)) {
    gone.Add(slot.pid, true);
    return;
  }
  slot.handle = 0;
  Open(slot, gone);
  if (slot.handle != 0 && os_.EndedAmong(&slot.handle, 1) == 0) gone.Add(slot.pid, true);
}

// One zero-time wait answers one ended process of the batch; it leaves the
// batch, and the rest are asked again, until none has ended. So a batch
// costs one wait, and one more per ended process.
void ProcessWatch::WaitAll(const int* held, int count, GoneProcesses& gone) {
  int batch[ProcessOs::kMaxWatchedAtOnce];
  OsHandle handles[ProcessOs::kMaxWatchedAtOnce];
  std::copy(held, held + count, batch);
  for (int i = 0; i < count; ++i) handles[i] = slots_[batch[i]].handle;
  while (count > 0) {
    const int ended = os_.EndedAmong(handles, count);
    if (ended == ProcessOs::kNoneEnded) return;
    if (ended == ProcessOs::kWaitFailed) return ProbeAfterFailedWait(batch, count, gone);
    ReportEnded(slots_[batch[ended]], gone);
    --count;
    batch[ended] = batch[count];
    handles[ended] = handles[count];
  }
}

// A wait fails when a handle of the batch is no longer valid (a host closed
// it): those that no longer name their process are opened anew, and each
// process of the batch is probed as IsProcessDead probes.
void ProcessWatch::ProbeAfterFailedWait(const int* batch, int count, GoneProcesses& gone) {
  for (int i = 0; i < count; ++i) {
    Slot& slot = slots_[batch[i]];
    if (slot.handle != 0 && os_.StillNames(slot.handle, slot.identity)) continue;
    slot.handle = 0;
    Open(slot, gone);
  }
  for (int i = 0; i < count; ++i)
    if (slots_[batch[i]].handle != 0 && IsProcessDead(os_, slots_[batch[i]].pid) != 0) gone.Add(slots_[batch[i]].pid);
}

}  // namespace dravolin
