// Plain types shared by every interface of the OS seam, so that the logic
// above it never sees <windows.h>.
#pragma once

#include <cstdint>

namespace dravolin {

using OsHandle = std::uintptr_t;     // kernel object handle; 0 is "none"
using RegKey = std::uintptr_t;       // registry key handle; 0 is "none"
using WindowHandle = std::uint32_t;  // a window handle as the sections store it (window_handle.h)

enum class LockWait { kAcquired, kAbandoned, kTimedOut, kFailed };
enum class Liveness { kAlive, kGone };

}  // namespace dravolin
