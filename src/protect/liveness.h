// The liveness probe behind every sweep and the admin log listing.
#pragma once

#include <cstdint>

#include "platform/os.h"

namespace dravolin {

// 1 when the process does not exist or has exited, else 0. A process that
// the caller may not open is alive: the sections are open to low-integrity
// callers, and their sweeps must not wipe the state of processes above them.
inline std::int32_t IsProcessDead(Os& os, std::uint32_t pid) {
  return os.ProbeProcess(pid) == Liveness::kGone ? 1 : 0;
}

}  // namespace dravolin
