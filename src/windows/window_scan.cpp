#include "windows/window_scan.h"

#include <new>


namespace dravolin {

SystemWindowInformation::SystemWindowInformation(WindowOs& os, std::uint32_t process_filter, bool refresh)
    : os_(os), process_filter_(process_filter) {
  if (refresh) Refresh();
}

void SystemWindowInformation::Refresh() {
  windows_.clear();
  os_.EnumTopLevelWindows(&SystemWindowInformation::CollectWindow, this);
}

bool SystemWindowInformation::CollectWindow(WindowHandle window, void* context) {
  auto* self = static_cast<SystemWindowInformation*>(context);
  const std::uint32_t pid = self->os_.WindowProcessId(window);
  if (self->process_filter_ == kEveryProcess || self->process_filter_ == pid) self->windows_.push_back({pid, window});
  return true;
}

MainWindowChoice ChooseMainWindow(WindowOs& os, const MainSegment& main, std::uint32_t pid) {
  MainWindowChoice choice;
  try {
    const SystemWindowInformation snapshot(os, pid, true);
    if (snapshot.WindowList().empty()) {
      choice.status = kNoTopLevelWindow;
      return choice;
    }
    for (const auto& info : snapshot.WindowList()) {
      const WindowHandle w = info.Window;
      if (w == 0 || !os.IsWindow(w) || !os.IsWindowVisible(w)) continue;
      const WindowHandle owner = os.ParentWindow(w);
      choice.target = owner != 0 ? owner : w;
      break;
    }
    if (choice.target != 0) choice.stale = FindStaleWindows(os, main);
  } catch (const std::bad_alloc&) {
    // No snapshot: nothing is recorded, and the registration stands.
  }
  return choice;
}

std::int32_t RecordMainWindow(MainSegment& main, const MainWindowChoice& choice, std::uint32_t pid, std::int32_t kind) {
  if (choice.status != 0) return choice.status;
  if (choice.target == 0) return 0;
  return AddDependWindow(main, choice.stale, choice.target, pid, kind);
}

std::int32_t ScanProcessWindows(WindowOs& os, MainSegment& main, std::uint32_t pid, std::int32_t kind) {
  return RecordMainWindow(main, ChooseMainWindow(os, main, pid), pid, kind);
}

}  // namespace dravolin
