// The top-level windows of the simulated machine.
#include <mutex>
#include <vector>

#include "platform/sim/sim_objects.h"
#include "platform/sim/sim_os.h"

namespace dravolin::sim {

void SimWindows::EnumTopLevelWindows(WindowVisitor visit, void* context) {
  kernel_.Hit();
  kernel_.NoteCall();
  // Copied under the lock and visited after it is released, so a visitor can query or change
  // windows while the loop goes on over the old list.
  std::vector<SimWindow> snapshot;
  {
    const std::lock_guard<std::recursive_mutex> lock(kernel_.mutex_);
    ++kernel_.window_enumerations;
    snapshot = kernel_.windows;
  }
  for (const SimWindow& w : snapshot)
    if (!visit(w.handle, context)) return;
}

namespace {
// A linear search by handle; the pointer is into k.windows and goes stale when that vector
// changes.
const SimWindow* FindWindow(const SimKernel& k, WindowHandle h) {
  for (const SimWindow& w : k.windows)
    if (w.handle == h) return &w;
  return nullptr;
}
}  // namespace

std::uint32_t SimWindows::WindowProcessId(WindowHandle window) {
  kernel_.Hit();
  kernel_.NoteCall();
  const SimWindow* w = FindWindow(kernel_, window);
  // 0 stands for an unknown handle.
  return w != nullptr ? w->pid : 0;
}
bool SimWindows::IsWindow(WindowHandle window) {
  kernel_.NoteCall();
  return FindWindow(kernel_, window) != nullptr;
}
bool SimWindows::IsWindowVisible(WindowHandle window) {
  kernel_.NoteCall();
  const SimWindow* w = FindWindow(kernel_, window);
  return w != nullptr && w->visible;
}
WindowHandle SimWindows::ParentWindow(WindowHandle window) {
  kernel_.NoteCall();
  const SimWindow* w = FindWindow(kernel_, window);
  // Gives the stored owner; 0 covers both an unowned window and an unknown handle.
  return w != nullptr ? w->owner : 0;
}

}  // namespace dravolin::sim
