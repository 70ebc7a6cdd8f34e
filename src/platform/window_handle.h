// Window handles between a process and the sections.
//
// The sections keep a handle in 32 bits. Windows keeps window handles
// meaningful in their low 32 bits across bitnesses and sign-extends them
// when a 32-bit process hands one to a 64-bit one, so a stored handle is
// the low 32 bits, and it becomes a native handle again by sign extension.
#pragma once

#include <cstdint>

#include "platform/os_types.h"

namespace dravolin {

constexpr WindowHandle StoredWindow(std::uintptr_t native) { return static_cast<WindowHandle>(native); }

constexpr std::uintptr_t NativeWindow(WindowHandle stored) {
  return static_cast<std::uintptr_t>(static_cast<std::intptr_t>(static_cast<std::int32_t>(stored)));
}

}  // namespace dravolin
