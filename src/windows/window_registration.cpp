/*
 * Adds or removes one window by its handle in the main section's table, holding the section's
 * writer lock for the change.
 */
#include "windows/window_registration.h"

#include "sections/section_writer.h"
#include "windows/depend_windows.h"

namespace dravolin {

std::int32_t AddDependHwnd(LibraryState& state, WindowHandle window) {
  SectionWriter<MainSegment> main(state);
  if (!main) return 1;
  // Checked after the section, so a null handle answers 1 when the section or its lock is
  // unavailable.
  if (window == 0) return kNullWindow;
  return AddDependWindow(state.os(), *main, window, state.os().WindowProcessId(window),
                         DRAVOLIN_WINDOW_KIND_BY_HANDLE);
}

std::int32_t DelDependHwnd(LibraryState& state, WindowHandle window) {
  if (window == 0) return kNullWindow;
  if (state.Held<MainSegment>() == nullptr) return 0;
  SectionWriter<MainSegment> main(state);  // attaches nothing new: the view is held
  if (main) RemoveDependWindow(main.get(), window);
  return 0;
}

}  // namespace dravolin
