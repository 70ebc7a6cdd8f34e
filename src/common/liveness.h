// The liveness probe behind every sweep and the admin log listing, and the
// way the sweeps use it: read the ids without a lock, probe each distinct
// id once, and take the writer lock only to free what was found gone.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/process_os.h"

namespace dravolin {

// 1 when the process does not exist or has exited, else 0. A process that
// the caller may not open is alive: the sections are open to low-integrity
// callers, and their sweeps must not wipe the state of processes above them.
inline std::int32_t IsProcessDead(ProcessOs& os, std::uint32_t pid) {
  switch (os.ProbeProcess(pid)) {
    case ProcessProbe::kExited:
    case ProcessProbe::kNoSuchProcess:
      return 1;
    case ProcessProbe::kRunning:
    case ProcessProbe::kAccessDenied:
      return 0;
  }
  return 0;
}

// The distinct process ids of a table that were found gone.
class GoneProcesses {
 public:
  GoneProcesses() {}  // none probed, none gone; NOLINT(modernize-use-equals-default): leaves the arrays unset

  static constexpr int kCapacity = 255;  // the largest table has 255 ids

  // Probes each distinct non-zero id of ids[0..n) once; ids are read once
  // each, as another process may change them meanwhile.
  template <typename ReadId>
  GoneProcesses(ProcessOs& os, int n, ReadId read) {
    std::uint32_t seen[kCapacity];
    int distinct = 0;
    for (int i = 0; i < n && i < kCapacity; ++i) {
      const auto id = read(i);  // uint32 ids, or int32 ids where <= 0 is free
      if (id > 0) seen[distinct++] = static_cast<std::uint32_t>(id);
    }
    std::sort(seen, seen + distinct);
    distinct = static_cast<int>(std::unique(seen, seen + distinct) - seen);
    for (int i = 0; i < distinct; ++i)
      if (IsProcessDead(os, seen[i]) != 0) Add(seen[i]);
  }

  bool empty() const { return count_ == 0; }
  int Count() const { return count_; }
  bool Contains(std::uint32_t pid) const { return std::binary_search(gone_, gone_ + count_, pid); }
  // In increasing order; the names make it a range for range-for.
  const std::uint32_t* begin() const { return gone_; }         // NOLINT(readability-identifier-naming)
  const std::uint32_t* end() const { return gone_ + count_; }  // NOLINT(readability-identifier-naming)

  // For ProcessWatch: found one by one (a duplicate id at most once per
  // slot), each pinned when a handle held to the ended process keeps its
  // id from being reused; then sorted and made distinct.
  void Add(std::uint32_t pid, bool pinned = false) {
    if (count_ == kCapacity) return;
    gone_[count_] = pid;
    pinned_[count_++] = pinned ? 1 : 0;
  }
  void Seal();

  // The ids still gone now. An id that no held handle pins was free to be
  // taken by a new process since it was probed, and is probed again:
  // under the writer lock, before the slots or records that name it are
  // freed (the one call a writer makes under its lock; section_writer.h).
  GoneProcesses Confirmed(ProcessOs& os) const {
    GoneProcesses still;
    for (int i = 0; i < count_; ++i)
      if (pinned_[i] != 0 || IsProcessDead(os, gone_[i]) != 0) still.Add(gone_[i], pinned_[i] != 0);
    return still;
  }

 private:
  // Only [0, count_) is ever read: the arrays are left unset, so that an
  // empty set (every sweep of an empty table) costs no clearing.
  std::uint32_t gone_[kCapacity];
  std::uint8_t pinned_[kCapacity];  // bytes, not bools: a copy of the unset part reads no bool
  int count_ = 0;
};

// Sorted by id; an id found more than once is pinned when any finding was.
inline void GoneProcesses::Seal() {
  struct Found {
    std::uint32_t pid;
    bool pinned;
  };
  Found found[kCapacity];
  for (int i = 0; i < count_; ++i) found[i] = {gone_[i], pinned_[i] != 0};
  std::sort(found, found + count_, [](const Found& a, const Found& b) { return a.pid < b.pid; });
  int distinct = 0;
  for (int i = 0; i < count_; ++i) {
    if (distinct > 0 && gone_[distinct - 1] == found[i].pid) {
      pinned_[distinct - 1] = pinned_[distinct - 1] != 0 || found[i].pinned ? 1 : 0;
      continue;
    }
    gone_[distinct] = found[i].pid;
    pinned_[distinct++] = found[i].pinned ? 1 : 0;
  }
  count_ = distinct;
}

}  // namespace dravolin
