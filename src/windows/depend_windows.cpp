#include "windows/depend_windows.h"

#include "common/untrusted_fields.h"
#include "dravolin/results.h"

namespace dravolin {
namespace {

// The library keeps no per-process window objects, so WindowObject holds 0:
// "no object". Nothing in the library reads the field back.
constexpr std::uint32_t kNoWindowObject = 0;

bool InUse(const DependWindowEntry& e) { return Load(e.Kind) != DRAVOLIN_WINDOW_KIND_FREE; }

// The slot for a new entry: the lowest free or stale one below the count,
// else the next one above it; kNotFound when all 100 hold live windows. The count
// grows before the entry is written: a writer killed in between leaves an
// all-zero, free entry below it.
int FindWindowSlot(MainSegment& main, const StaleWindows& stale) {
  const int count = ReadDependWindowCount(main);
  for (int i = 0; i < count; ++i) {
    const DependWindowEntry& e = main.DependWindowEntries[i];
    if (!InUse(e) || (i < stale.count && stale.stale[i] && Load(e.Window) == stale.handle[i])) {
      Store(main.DependWindowCursor, i);
      return i;
    }
  }
  if (count >= DRAVOLIN_WINDOW_ENTRIES) return kNotFound;
  Store(main.DependWindowCursor, count);
  Store(main.DependWindowCount, count + 1);
  return count;
}

}  // namespace

StaleWindows FindStaleWindows(WindowOs& os, const MainSegment& main) {
  StaleWindows stale;
  stale.count = ReadDependWindowCount(main);
  for (int i = 0; i < stale.count; ++i) {
    const DependWindowEntry& e = main.DependWindowEntries[i];
    const WindowHandle window = Load(e.Window);
    stale.handle[i] = window;
    stale.stale[i] = InUse(e) && !os.IsWindow(window);
  }
  return stale;
}

int ReadDependWindowCount(const MainSegment& main) {
  return ClampedCount(main.DependWindowCount, DRAVOLIN_WINDOW_ENTRIES);
}

int FindDependWindow(const MainSegment& main, WindowHandle window) {
  const int count = ReadDependWindowCount(main);
  for (int i = 0; i < count; ++i) {
    const DependWindowEntry& e = main.DependWindowEntries[i];
    if (InUse(e) && Load(e.Window) == window) return i;
  }
  return kNotFound;
}

std::int32_t AddDependWindow(MainSegment& main, const StaleWindows& stale, WindowHandle window, std::uint32_t pid,
                             std::int32_t kind) {
  if (FindDependWindow(main, window) != kNotFound) return DRAVOLIN_OK;
  const int slot = FindWindowSlot(main, stale);
  if (slot == kNotFound) return DRAVOLIN_WINDOW_TABLE_FULL;
  DependWindowEntry entry{};
  entry.ProcessId = pid;
  entry.Kind = kind;
  entry.Window = window;
  entry.WindowObject = kNoWindowObject;
  main.DependWindowEntries[slot] = entry;
  return DRAVOLIN_OK;
}

void RemoveDependWindow(MainSegment& main, WindowHandle window) {
  const int slot = FindDependWindow(main, window);
  if (slot != kNotFound) Store(main.DependWindowEntries[slot].Kind, DRAVOLIN_WINDOW_KIND_FREE);
}

void RemoveProcessWindows(MainSegment& main, std::uint32_t pid) {
  const int count = ReadDependWindowCount(main);
  for (int i = 0; i < count; ++i) {
    DependWindowEntry& e = main.DependWindowEntries[i];
    if (InUse(e) && Load(e.ProcessId) == pid) Store(e.Kind, DRAVOLIN_WINDOW_KIND_FREE);
  }
}

}  // namespace dravolin
