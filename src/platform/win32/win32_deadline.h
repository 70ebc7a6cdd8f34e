// Deadlines as GetTickCount values, for the waits of the shell and the
// manager.
#pragma once

#include <windows.h>

#include <cstdint>

namespace dravolin::win32 {

// Milliseconds left until a GetTickCount deadline, 0 once it has passed;
// right across the counter's wrap.
inline DWORD Remaining(DWORD deadline) {
  const auto left = static_cast<std::int32_t>(deadline - GetTickCount());
  return left > 0 ? static_cast<DWORD>(left) : 0;
}

}  // namespace dravolin::win32
