// One RAII owner for every handle type, typed by its own invalid value.
//
// A Closer says what "no handle" is (Invalid()) and how to close one; it
// may carry the interface that made the handle. Close() reports whether the
// system let go and keeps the handle when it did not; every other path
// closes and forgets.
#pragma once

#include <utility>

#include "platform/registry_os.h"
#include "platform/section_os.h"

namespace dravolin {

template <typename T, typename Closer>
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(T value, Closer closer = Closer()) : value_(value), closer_(closer) {}
  UniqueHandle(UniqueHandle&& other) noexcept
      : value_(std::exchange(other.value_, Closer::Invalid())), closer_(other.closer_) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      reset();
      value_ = std::exchange(other.value_, Closer::Invalid());
      closer_ = other.closer_;
    }
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { reset(); }

  T get() const { return value_; }
  explicit operator bool() const { return value_ != Closer::Invalid(); }
  T release() { return std::exchange(value_, Closer::Invalid()); }
  void reset() {
    if (*this) closer_(std::exchange(value_, Closer::Invalid()));
  }
  // Closes the handle; on refusal keeps it and answers false.
  bool Close() {
    if (!*this) return true;
    if (!closer_(value_)) return false;
    value_ = Closer::Invalid();
    return true;
  }

 private:
  T value_ = Closer::Invalid();
  Closer closer_{};
};

// Kernel objects and views made through a SectionOs.
struct OsHandleCloser {
  SectionOs* os = nullptr;
  static OsHandle Invalid() { return 0; }
  bool operator()(OsHandle handle) const {
    os->CloseHandle(handle);
    return true;
  }
};
struct ViewCloser {
  SectionOs* os = nullptr;
  static void* Invalid() { return nullptr; }
  bool operator()(void* view) const { return os->UnmapSection(view); }
};
struct RegKeyCloser {
  RegistryOs* os = nullptr;
  static RegKey Invalid() { return 0; }
  bool operator()(RegKey key) const {
    os->CloseRegKey(key);
    return true;
  }
};

using UniqueOsHandle = UniqueHandle<OsHandle, OsHandleCloser>;
using UniqueView = UniqueHandle<void*, ViewCloser>;
using UniqueRegKey = UniqueHandle<RegKey, RegKeyCloser>;

inline UniqueOsHandle OwnHandle(SectionOs& os, OsHandle handle) { return UniqueOsHandle(handle, {&os}); }
inline UniqueView OwnView(SectionOs& os, void* view) { return UniqueView(view, {&os}); }
inline UniqueRegKey OwnKey(RegistryOs& os, RegKey key) { return UniqueRegKey(key, {&os}); }

}  // namespace dravolin
