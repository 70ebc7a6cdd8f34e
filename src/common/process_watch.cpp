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
  const int parity = static_cast<int>(sweeps_++ & 1U);
  int held[kSlots];
  int count = 0;
  for (int s = 0; s < kSlots; ++s) {
    Follow(slots_[s], ids[s], gone);
    if (slots_[s].Held()) held[count++] = s;
  }
  for (int first = 0; first < count; first += ProcessOs::kMaxWatchedAtOnce)
    WaitAll(held + first, std::min(count - first, ProcessOs::kMaxWatchedAtOnce), parity, gone);
  gone.Seal();
  return gone;
}

// Brings the slot to the id the table holds now: the handles for another id
// are let go, and two are opened for a new id (also again each sweep while
// an open fails).
void ProcessWatch::Follow(Slot& slot, std::uint32_t pid, GoneProcesses& gone) {
  if (slot.pid != pid) {
    Drop(slot);
    followed_.store(followed_.load(std::memory_order_relaxed) + (pid != 0 ? 1 : 0) - (slot.pid != 0 ? 1 : 0),
                    std::memory_order_relaxed);
  }
  slot.pid = pid;
  if (pid != 0 && !slot.Held()) Open(slot, gone);
}

// An open that finds no such process means ended; nothing pins the id.
void ProcessWatch::Open(Slot& slot, GoneProcesses& gone) {
  ProcessProbe why = ProcessProbe::kRunning;
  slot.handles[0] = os_.OpenProcessToWatch(slot.pid, &why);
  if (slot.handles[0] == 0) {
    if (why == ProcessProbe::kNoSuchProcess) gone.Add(slot.pid);
    return;
  }
  slot.handles[1] = os_.DuplicateWatch(slot.handles[0]);
}

// A handle of the slot was found to be the host's: both are let go (each
// closed only while it is still the one this watch opened) and the id is
// opened anew.
void ProcessWatch::Reopen(Slot& slot, GoneProcesses& gone) {
  Drop(slot);
  Open(slot, gone);
}

// Closes each handle only while it is still one this watch opened.
void ProcessWatch::Drop(Slot& slot) {
  for (OsHandle& handle : slot.handles) {
    if (handle != 0 && os_.StillNames(handle, slot.pid)) os_.CloseWatch(handle);
    handle = 0;
  }
}

// A held handle answered "ended". When the other handle says so too, or
// the one asked still names a process of the slot's id, that process has
// ended, and a handle of the watch's own pins its id. Otherwise the value
// is the host's: it is left open, and the id is opened anew and asked once.
void ProcessWatch::ReportEnded(Slot& slot, int which, GoneProcesses& gone) {
  const OsHandle other = slot.handles[1 - which];
  if ((other != 0 && os_.EndedAmong(&other, 1) == 0) || os_.StillNames(slot.handles[which], slot.pid)) {
    gone.Add(slot.pid, true);
    return;
  }
  slot.handles[which] = 0;
  Reopen(slot, gone);
  if (slot.handles[0] != 0 && os_.EndedAmong(&slot.handles[0], 1) == 0) gone.Add(slot.pid, true);
}

// Every process of the batch has ended, by the handles asked: one wait on
// their other handles confirms them all, as when many end together; each
// is reported alone otherwise.
void ProcessWatch::ReportAllEnded(const int* batch, int count, int parity, GoneProcesses& gone) {
  OsHandle others[ProcessOs::kMaxWatchedAtOnce];
  bool paired = true;
  for (int i = 0; i < count && paired; ++i) {
    const Slot& slot = slots_[batch[i]];
    others[i] = slot.handles[1 - Turn(slot, parity)];
    paired = others[i] != 0;
  }
  if (paired && os_.AllEnded(others, count)) {
    for (int i = 0; i < count; ++i) gone.Add(slots_[batch[i]].pid, true);
    return;
  }
  for (int i = 0; i < count; ++i) ReportEnded(slots_[batch[i]], Turn(slots_[batch[i]], parity), gone);
}

// One zero-time wait answers one ended process of the batch; it leaves the
// batch, and the rest are asked again, until none has ended. So a batch
// costs one wait, and one more per ended process; from the second ended
// process on, one wait asks whether all the rest have ended too, as when
// many processes end together.
void ProcessWatch::WaitAll(const int* held, int count, int parity, GoneProcesses& gone) {
  int batch[ProcessOs::kMaxWatchedAtOnce];
  OsHandle handles[ProcessOs::kMaxWatchedAtOnce];
  std::copy(held, held + count, batch);
  for (int i = 0; i < count; ++i) {
    const Slot& slot = slots_[batch[i]];
    handles[i] = slot.handles[Turn(slot, parity)];
  }
  for (int found = 0; count > 0; ++found) {
    const int ended = os_.EndedAmong(handles, count);
    if (ended == ProcessOs::kNoneEnded) return;
    if (ended == ProcessOs::kWaitFailed) return ProbeAfterFailedWait(batch, count, parity, gone);
    if (found >= 1 && count > 1 && os_.AllEnded(handles, count)) return ReportAllEnded(batch, count, parity, gone);
    Slot& slot = slots_[batch[ended]];
    ReportEnded(slot, Turn(slot, parity), gone);
    --count;
    batch[ended] = batch[count];
    handles[ended] = handles[count];
  }
}

// A wait fails when a handle of the batch is no longer valid (a host closed
// it): a slot whose asked handle no longer names its process is opened
// anew, and each process of the batch is probed as IsProcessDead probes.
void ProcessWatch::ProbeAfterFailedWait(const int* batch, int count, int parity, GoneProcesses& gone) {
  for (int i = 0; i < count; ++i) {
    Slot& slot = slots_[batch[i]];
    const OsHandle asked = slot.handles[Turn(slot, parity)];
    if (asked != 0 && os_.StillNames(asked, slot.pid)) continue;
    slot.handles[Turn(slot, parity)] = 0;
    Reopen(slot, gone);
  }
  for (int i = 0; i < count; ++i)
    if (slots_[batch[i]].Held() && IsProcessDead(os_, slots_[batch[i]].pid) != 0) gone.Add(slots_[batch[i]].pid);
}

}  // namespace dravolin
