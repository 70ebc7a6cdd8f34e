/*
 * Chooses one window for a process and records it in the main section's table. The snapshot's
 * constructor fills its list through CollectWindow, ChooseMainWindow picks from that list and
 * notes the stale entries, and RecordMainWindow later stores the result.
 */
#include "windows/window_scan.h"

#include <new>

namespace dravolin {

SystemWindowInformation::SystemWindowInformation(WindowOs& os, std::uint32_t process) : os_(os), process_(process) {
  os_.EnumTopLevelWindows(&SystemWindowInformation::CollectWindow, this);
}

bool SystemWindowInformation::CollectWindow(WindowHandle window, void* context) {
  auto* self = static_cast<SystemWindowInformation*>(context);
  const std::uint32_t pid = self->os_.WindowProcessId(window);
  if (self->process_ == kEveryProcess || pid == self->process_) self->windows_.push_back({pid, window});
  return true;
}

MainWindowChoice ChooseMainWindow(WindowOs& os, const MainSegment& main, std::uint32_t pid) {
  MainWindowChoice choice;
  try {
    const SystemWindowInformation snapshot(os, pid);
    for (const auto& info : snapshot.WindowList()) {
      const WindowHandle w = info.Window;
      // A window can be destroyed after the snapshot was taken, so each is tested again here.
      if (w == 0 || !os.IsWindow(w) || !os.IsWindowVisible(w)) continue;
      const WindowHandle owner = os.ParentWindow(w);
      // A visible window 0x20 with owner 0x10 gives target 0x10; the owner's own visibility is not
      // tested.
      choice.target = owner != 0 ? owner : w;
      break;
    }
    if (choice.target != 0) choice.stale = FindStaleWindows(os, main);
  } catch (const std::bad_alloc&) {
    // No snapshot: nothing is recorded, and the registration stands.
  }
  return choice;
}

void RecordMainWindow(MainSegment& main, const MainWindowChoice& choice, std::uint32_t pid, std::int32_t kind) {
  // A target already in the table keeps its old pid and kind.
  if (choice.target != 0) AddDependWindow(main, choice.stale, choice.target, pid, kind);
}

}  // namespace dravolin
