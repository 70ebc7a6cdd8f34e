// Plain types shared by every interface of the OS seam, so that the logic
// above it never sees <windows.h>.
#pragma once

#include <cstdint>

namespace dravolin {

using OsHandle = std::uintptr_t;     // kernel object handle; 0 is "none"
using RegKey = std::uintptr_t;       // registry key handle; 0 is "none"
using WindowHandle = std::uint32_t;  // a window handle as the sections store it (window_handle.h)

enum class LockWait { kAcquired, kAbandoned, kTimedOut, kFailed };
// A mutex's state as a look sees it, without taking it.
enum class LockState { kFree, kHeld, kAbandoned, kUnknown };
// What a probe of a process id finds; common/liveness.h turns it into alive or gone.
enum class ProcessProbe { kRunning, kExited, kNoSuchProcess, kAccessDenied };

}  // namespace dravolin
