// The calling thread's last-error value. Hook code runs between a host's
// system call and the host's own read of its last error, so every export
// leaves the value as it found it (see export_guard.h).
#pragma once

#include <cstdint>

#ifdef _WIN32
#include <windows.h>
#endif

namespace dravolin {

#ifdef _WIN32
// The value lives in the thread's environment block, right after the
// pointer to the process environment block (offset 0x34 in 32-bit, 0x68 in
// 64-bit), where GetLastError and SetLastError keep it. Reading it in place
// costs two loads, against two calls into the system for the functions.
inline volatile DWORD& ThreadLastError() {
  return *reinterpret_cast<volatile DWORD*>(reinterpret_cast<char*>(NtCurrentTeb()) + 13 * sizeof(void*));
}
#else
// The simulated system keeps one per thread, set by its failing calls.
std::uint32_t& ThreadLastError();
#endif

// Restores the thread's last error when it goes out of scope.
class KeptLastError {
 public:
  KeptLastError() : saved_(ThreadLastError()) {}
  ~KeptLastError() { ThreadLastError() = saved_; }
  KeptLastError(const KeptLastError&) = delete;
  KeptLastError& operator=(const KeptLastError&) = delete;

 private:
  std::uint32_t saved_;
};

}  // namespace dravolin
