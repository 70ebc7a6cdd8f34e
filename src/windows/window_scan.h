// The scan that records a registered process's main window: its first
// visible top-level window in enumeration order, or that window's owner.
#pragma once

#include <cstdint>
#include <vector>

#include "dravolin/layout.h"
#include "platform/os.h"

namespace dravolin {

constexpr std::int32_t kNoTopLevelWindow = 104;
constexpr std::uint32_t kEveryProcess = 0xFFFFFFFFu;

// A snapshot of the top-level windows of one process (or of all, for
// kEveryProcess), in the order the system enumerates them.
class SystemWindowInformation {
 public:
  struct _WINDOW_INFO {
    std::uint32_t ProcessId;
    WindowHandle Window;
  };

  SystemWindowInformation(Os& os, std::uint32_t process_filter, bool refresh);
  std::int32_t Refresh();
  const std::vector<_WINDOW_INFO>& WindowList() const { return windows_; }

 private:
  static bool CollectWindow(WindowHandle window, void* self);

  Os& os_;
  std::uint32_t process_filter_;
  std::vector<_WINDOW_INFO> windows_;
};

// 104 when the process has no top-level window; else the result of the one
// addition made (0, or 105 when the table is full), or 0 when no window
// qualified. The entry is recorded under pid exactly as passed.
std::int32_t ScanProcessWindows(Os& os, MainSegment& main, std::uint32_t pid, std::int32_t kind);

}  // namespace dravolin
