/*
 * A protected application: it registers itself and its main window with
 * Dravolin, asks whether it is protected, and cleans up before it exits.
 */
#include <windows.h>

#include <stdio.h>

#include "dravolin/dravolin.h"

/* The application's own reason to be protected: any non-zero key. */
#define PROTECTION_KEY 0x5EC1

int main(void) {
  const DWORD pid = GetCurrentProcessId();
  HWND window = CreateWindowExA(0, "STATIC", "Protected document", WS_OVERLAPPEDWINDOW, 100, 100, 640, 480, NULL, NULL,
                                GetModuleHandleA(NULL), NULL);
  if (window == NULL) return fprintf(stderr, "protected_app: no window\n"), 1;

  int32_t result = AddDepend(pid, PROTECTION_KEY);
  if (result != DRAVOLIN_OK) return fprintf(stderr, "AddDepend: %s\n", DravolinResultText(result)), 1;
  result = AddDependHwnd(window);
  if (result != DRAVOLIN_OK) return fprintf(stderr, "AddDependHwnd: %s\n", DravolinResultText(result)), 1;
  printf("protected_app: registered process %lu and window %p\n", (unsigned long)pid, (void*)window);

  /* The answer for this process: 1 unless its executable is exempt. */
  printf("protected_app: Q_GetProtectFlag() = %d, %d process(es) registered\n", (int)Q_GetProtectFlag(),
         (int)Q_GetProtectCount());

  /* On exit: the window, then every key of the process. */
  DelDependHwnd(window);
  result = DelDepend(pid, 0);
  if (result != DRAVOLIN_OK) return fprintf(stderr, "DelDepend: %s\n", DravolinResultText(result)), 1;
  DestroyWindow(window);
  CloseMemMap();
  printf("protected_app: cleaned up, done\n");
  return 0;
}
