// One RAII owner for every handle type, typed by its own invalid value and
// released through the Os that made it.
#pragma once

#include <utility>

#include "platform/os.h"

namespace dravolin {

template <typename T, T kInvalid, void (*Release)(Os&, T)>
class UniqueHandle {
 public:
  UniqueHandle() = default;
  UniqueHandle(Os& os, T value) : os_(&os), value_(value) {}
  UniqueHandle(UniqueHandle&& other) noexcept
      : os_(other.os_), value_(std::exchange(other.value_, kInvalid)) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      reset();
      os_ = other.os_;
      value_ = std::exchange(other.value_, kInvalid);
    }
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { reset(); }

  T get() const { return value_; }
  explicit operator bool() const { return value_ != kInvalid; }
  T release() { return std::exchange(value_, kInvalid); }
  void reset() {
    if (value_ != kInvalid) Release(*os_, std::exchange(value_, kInvalid));
  }

 private:
  Os* os_ = nullptr;
  T value_ = kInvalid;
};

namespace handle_release {
inline void Kernel(Os& os, OsHandle h) { os.CloseHandle(h); }
inline void Registry(Os& os, RegKey k) { os.CloseRegKey(k); }
}  // namespace handle_release

using UniqueOsHandle = UniqueHandle<OsHandle, 0, handle_release::Kernel>;
using UniqueRegKey = UniqueHandle<RegKey, 0, handle_release::Registry>;

}  // namespace dravolin
