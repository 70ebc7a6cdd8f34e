/*
 * Wraps the system's window calls, turning stored 32-bit handles into native ones on the way in
 * and back on the way out.
 */
#include <windows.h>

#include "platform/win32/win32_platform.h"
#include "platform/window_handle.h"

namespace dravolin::win32 {
namespace {

// In a 64-bit process the stored 0x80010002 becomes 0xFFFFFFFF80010002.
HWND W(WindowHandle w) { return reinterpret_cast<HWND>(NativeWindow(w)); }
WindowHandle Stored(HWND w) { return StoredWindow(reinterpret_cast<std::uintptr_t>(w)); }

struct EnumContext {
  WindowOs::WindowVisitor visit;
  void* context;
};

BOOL CALLBACK EnumThunk(HWND window, LPARAM param) {
  auto* c = reinterpret_cast<EnumContext*>(param);
  return c->visit(Stored(window), c->context) ? TRUE : FALSE;
}

}  // namespace

void Windows::EnumTopLevelWindows(WindowVisitor visit, void* context) {
  // Can live on the stack because EnumWindows returns only after its last call to EnumThunk.
  EnumContext c{visit, context};
  EnumWindows(EnumThunk, reinterpret_cast<LPARAM>(&c));
}

std::uint32_t Windows::WindowProcessId(WindowHandle window) {
  DWORD pid = 0;
  if (GetWindowThreadProcessId(W(window), &pid) == 0) return 0;
  return pid;
}

bool Windows::IsWindow(WindowHandle window) { return ::IsWindow(W(window)) != FALSE; }
bool Windows::IsWindowVisible(WindowHandle window) { return ::IsWindowVisible(W(window)) != FALSE; }
WindowHandle Windows::ParentWindow(WindowHandle window) { return Stored(GetParent(W(window))); }

}  // namespace dravolin::win32
