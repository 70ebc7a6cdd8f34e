#include "windows/window_scan.h"

#include <new>

#include "windows/depend_windows.h"

namespace dravolin {

SystemWindowInformation::SystemWindowInformation(Os& os, std::uint32_t process_filter, bool refresh)
    : os_(os), process_filter_(process_filter) {
  if (refresh) Refresh();
}

std::int32_t SystemWindowInformation::Refresh() {
  windows_.clear();
  os_.EnumTopLevelWindows(&SystemWindowInformation::CollectWindow, this);
  return 1;
}

bool SystemWindowInformation::CollectWindow(WindowHandle window, void* context) {
  auto* self = static_cast<SystemWindowInformation*>(context);
  const std::uint32_t pid = self->os_.WindowProcessId(window);
  if (self->process_filter_ == kEveryProcess || self->process_filter_ == pid)
    self->windows_.push_back({pid, window});
  return true;
}

std::int32_t ScanProcessWindows(Os& os, MainSegment& main, std::uint32_t pid, std::int32_t kind) {
  try {
    const SystemWindowInformation snapshot(os, pid, true);
    if (snapshot.WindowList().empty()) return kNoTopLevelWindow;
    for (const auto& info : snapshot.WindowList()) {
      const WindowHandle w = info.Window;
      if (w == 0 || !os.IsWindow(w) || !os.IsWindowVisible(w)) continue;
      const WindowHandle owner = os.ParentWindow(w);
      return AddDependWindow(os, main, owner != 0 ? owner : w, pid, kind);
    }
    return 0;
  } catch (const std::bad_alloc&) {
    return 0;  // no snapshot, nothing recorded; the registration stands
  }
}

}  // namespace dravolin
