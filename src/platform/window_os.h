// Top-level windows of any process.
#pragma once

#include <cstdint>

#include "platform/os_types.h"

namespace dravolin {

// Abstracts window queries, so that callers can visit top-level windows with a function and a
// context of their own or ask about a single handle.
class WindowOs {
 public:
  using WindowVisitor = bool (*)(WindowHandle window, void* context);  // false stops
  virtual void EnumTopLevelWindows(WindowVisitor visit, void* context) = 0;
  virtual std::uint32_t WindowProcessId(WindowHandle window) = 0;  // 0 when none
  virtual bool IsWindow(WindowHandle window) = 0;
  virtual bool IsWindowVisible(WindowHandle window) = 0;
  virtual WindowHandle ParentWindow(WindowHandle window) = 0;

 protected:
  // Protected, so an object cannot be deleted through this interface.
  ~WindowOs() = default;
};

}  // namespace dravolin
