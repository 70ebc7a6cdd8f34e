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
  GoneProcesses() = default;  // none probed, none gone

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
      if (IsProcessDead(os, seen[i]) != 0) gone_[count_++] = seen[i];
  }

  bool empty() const { return count_ == 0; }
  bool Contains(std::uint32_t pid) const { return std::binary_search(gone_, gone_ + count_, pid); }
  // In increasing order; the names make it a range for range-for.
  const std::uint32_t* begin() const { return gone_; }         // NOLINT(readability-identifier-naming)
  const std::uint32_t* end() const { return gone_ + count_; }  // NOLINT(readability-identifier-naming)

  // For ProcessWatch: found one by one (a duplicate id at most once per
  // slot), then sorted and made distinct.
  void Add(std::uint32_t pid) {
    if (count_ < kCapacity) gone_[count_++] = pid;
  }
  void Seal() {
    std::sort(gone_, gone_ + count_);
    count_ = static_cast<int>(std::unique(gone_, gone_ + count_) - gone_);
  }

 private:
  std::uint32_t gone_[kCapacity] = {};
  int count_ = 0;
};

}  // namespace dravolin
