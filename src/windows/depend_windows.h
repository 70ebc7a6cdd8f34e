// The 100-entry table of dependent windows in the main section. Entries
// never move; a removal clears only Kind; an addition reuses the lowest
// free or stale slot, else appends below the high-water count.
#pragma once

#include <cstdint>

#include "common/not_found.h"
#include "dravolin/layout.h"
#include "platform/window_os.h"

namespace dravolin {

// DependWindowCount clamped to 0..100.
int ReadDependWindowCount(const MainSegment& main);

// The index of the first in-use entry for the window, else kNotFound.
int FindDependWindow(const MainSegment& main, WindowHandle window);

// The entries whose handle named no window, seen before the writer lock
// is taken: the window calls are made outside it, and the writer, under
// the lock, reuses such a slot only while it still holds that handle.
struct StaleWindows {
  int count = 0;  // entries looked at
  bool stale[DRAVOLIN_WINDOW_ENTRIES] = {};
  WindowHandle handle[DRAVOLIN_WINDOW_ENTRIES] = {};
};
StaleWindows FindStaleWindows(WindowOs& os, const MainSegment& main);

// DRAVOLIN_OK when recorded or already recorded (the entry there is kept as
// it is); DRAVOLIN_WINDOW_TABLE_FULL when every slot holds a live window.
// Under the writer lock; makes no system call.
std::int32_t AddDependWindow(MainSegment& main, const StaleWindows& stale, WindowHandle window, std::uint32_t pid,
                             std::int32_t kind);

// Marks the first in-use entry for the window free.
void RemoveDependWindow(MainSegment& main, WindowHandle window);

// Marks every in-use entry recorded under the process free.
void RemoveProcessWindows(MainSegment& main, std::uint32_t pid);

}  // namespace dravolin
