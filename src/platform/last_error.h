// The calling thread's last-error value. Hook code runs between a host's
// system call and the host's own read of its last error, so every export
// leaves the value as it found it (see export_guard.h).
#pragma once

#include <cstdint>

namespace dravolin {

#ifdef _WIN32
// The value lives in the thread's environment block, right after the
// pointer to the process environment block (offset 0x34 in 32-bit, 0x68 in
// 64-bit), where GetLastError and SetLastError keep it. One load and one
// store, against two calls into the system.
inline std::uint32_t ThreadLastError() {
  std::uint32_t value;
#ifdef _WIN64
  __asm__ volatile("movl %%gs:0x68, %0" : "=r"(value));
#else
  __asm__ volatile("movl %%fs:0x34, %0" : "=r"(value));
#endif
  return value;
}
inline void SetThreadLastError(std::uint32_t value) {
#ifdef _WIN64
  __asm__ volatile("movl %0, %%gs:0x68" : : "r"(value) : "memory");
#else
  __asm__ volatile("movl %0, %%fs:0x34" : : "r"(value) : "memory");
#endif
}
#else
// The simulated system keeps one per thread, set by its failing calls.
std::uint32_t ThreadLastError();
void SetThreadLastError(std::uint32_t value);
#endif

// Restores the thread's last error when it goes out of scope.
class KeptLastError {
 public:
  KeptLastError() : saved_(ThreadLastError()) {}
  ~KeptLastError() { SetThreadLastError(saved_); }
  KeptLastError(const KeptLastError&) = delete;
  KeptLastError& operator=(const KeptLastError&) = delete;

 private:
  std::uint32_t saved_;
};

}  // namespace dravolin
