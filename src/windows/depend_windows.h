// The 100-entry table of dependent windows in the main section. Entries
// never move; a removal clears only Kind; an addition reuses the lowest
// free or stale slot, else appends below the high-water count.
#pragma once

#include <cstdint>

#include "dravolin/layout.h"
#include "platform/os.h"

namespace dravolin {

constexpr std::int32_t kWindowTableFull = 105;
constexpr std::int32_t kNullWindow = 100;

// DependWindowCount clamped to 0..100; 0 without a view.
int ReadDependWindowCount(const MainSegment* main);

// 1 + the index of the first in-use entry for the window, else 0.
int FindDependWindow(const MainSegment* main, WindowHandle window);

// 0 when recorded or already recorded (the entry there is kept as it is);
// 105 when every slot is in use by a live window.
std::int32_t AddDependWindow(Os& os, MainSegment& main, WindowHandle window, std::uint32_t pid, std::int32_t kind);

// Marks the first in-use entry for the window free; without a view, nothing.
void RemoveDependWindow(MainSegment* main, WindowHandle window);

// Marks every in-use entry recorded under the process free.
void RemoveProcessWindows(MainSegment* main, std::uint32_t pid);

}  // namespace dravolin
