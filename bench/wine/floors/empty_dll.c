/*
 * The floor of the load rows of the benchmark: a DLL that does nothing, with
 * the imports of Dravolin.dll (ADVAPI32, KERNEL32, msvcrt, USER32, VERSION),
 * so that a load costs what the system's part of loading such a DLL costs.
 */
#include <windows.h>

#include <stdlib.h>

/* One import of each DLL, kept by an export nobody calls. */
__declspec(dllexport) void* EmptyImports(void) {
  static void* const used[] = {(void*)&RegCloseKey, (void*)&GetTickCount, (void*)&malloc, (void*)&IsWindow,
                               (void*)&GetFileVersionInfoSizeA};
  return (void*)used;
}

/* Four exports with the shape of the first calls the rows make. */
__declspec(dllexport) int EmptyCall(void) { return 0; }
