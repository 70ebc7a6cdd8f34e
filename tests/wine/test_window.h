// A plain top-level window for the Wine tests and their child processes.
#pragma once

#include <windows.h>

namespace wine_test {

inline HWND NewTestWindow(bool visible, DWORD style = WS_OVERLAPPEDWINDOW, HWND owner = nullptr) {
  static const ATOM window_class = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "DravolinTestWindow";
    return RegisterClassA(&wc);
  }();
  (void)window_class;
  return CreateWindowExA(0, "DravolinTestWindow", "test", style | (visible ? WS_VISIBLE : 0), 10, 10, 200, 100, owner,
                         nullptr, GetModuleHandleA(nullptr), nullptr);
}

}  // namespace wine_test
