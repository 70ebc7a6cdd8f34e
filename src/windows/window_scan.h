// The scan that records a registered process's main window: its first
// visible top-level window in enumeration order, or that window's owner.
//
// It runs in two halves so that the window calls stay outside the writer
// lock: ChooseMainWindow takes the snapshot and picks the window, and
// RecordMainWindow, under the lock, writes the table.
#pragma once

#include <cstdint>
#include <vector>

#include "dravolin/layout.h"
#include "platform/window_os.h"
#include "windows/depend_windows.h"

namespace dravolin {

// A snapshot of the top-level windows of one process, or of every process
// for kEveryProcess, in the order the system enumerates them.
class SystemWindowInformation {
 public:
  // The filter that collects every top-level window, of any process. A
  // registration under this id (AddDepend(0xFFFFFFFF, key)) records the
  // first visible window of the whole desktop.
  static constexpr std::uint32_t kEveryProcess = 0xFFFFFFFFU;

  struct WindowInfo {
    std::uint32_t ProcessId;
    WindowHandle Window;
  };

  SystemWindowInformation(WindowOs& os, std::uint32_t process);
  const std::vector<WindowInfo>& WindowList() const { return windows_; }

 private:
  static bool CollectWindow(WindowHandle window, void* self);

  WindowOs& os_;
  std::uint32_t process_;
  std::vector<WindowInfo> windows_;
};

struct MainWindowChoice {
  WindowHandle target = 0;  // 0: no window qualified
  StaleWindows stale;       // the table's stale entries, seen with the choice
};

// Every window call of the scan: the choice, and the stale entries of the
// table a new entry could reuse.
MainWindowChoice ChooseMainWindow(WindowOs& os, const MainSegment& main, std::uint32_t pid);

// Under the writer lock; makes no system call. Records the chosen window
// under pid exactly as passed, unless none qualified or the table is full.
void RecordMainWindow(MainSegment& main, const MainWindowChoice& choice, std::uint32_t pid, std::int32_t kind);

}  // namespace dravolin
