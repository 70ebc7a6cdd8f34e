/*
 * Adds and removes table entries for single windows given by handle; adding gathers the owner's
 * process id and the stale entries first, then locks and writes.
 */
#include "windows/windows_by_handle.h"

#include "dravolin/results.h"
#include "sections/section_writer.h"
#include "windows/depend_windows.h"

namespace dravolin {

std::int32_t AddDependHwnd(LibraryState& state, WindowHandle window) {
  const SectionView<MainSegment> view(state);
  if (!view) return DRAVOLIN_FAILED;
  if (window == 0) return DRAVOLIN_NULL_WINDOW;
  WindowOs& windows = state.os().windows;
  // The window calls are made before the lock.
  const std::uint32_t owner = windows.WindowProcessId(window);
  const StaleWindows stale = FindStaleWindows(windows, *view);
  // Declared after the view it borrows, so the lock is released before the view is left.
  const SectionWriter<MainSegment> main(view);
  if (!main) return DRAVOLIN_FAILED;
  return AddDependWindow(*main, stale, window, owner, DRAVOLIN_WINDOW_KIND_BY_HANDLE);
}

std::int32_t DelDependHwnd(LibraryState& state, WindowHandle window) {
  if (window == 0) return DRAVOLIN_NULL_WINDOW;
  SectionWriter<MainSegment> main(state, ViewMode::kHeldOnly);  // attaches nothing
  // Without a held view or the lock nothing is removed, yet the answer is still DRAVOLIN_OK.
  if (main) RemoveDependWindow(*main, window);
  return DRAVOLIN_OK;
}

}  // namespace dravolin
