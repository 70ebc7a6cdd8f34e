// The library stays in a process from its first load to the process's end.
//
// Unloading it could release nothing anyway: pointers handed out by
// Q_GetShareData and GetQAdminLog must stay valid until the process ends.
// But each fresh load would take a new thread-local-storage index for the
// statically linked thread runtime (never given back; a process has 1,088
// and aborts when none is left), a new copy of the per-process state, and
// new views and handles. Hosts load and unload hook DLLs every time a hook
// is set and removed, so the first load pins the module: later loads and
// unloads only count references, and reuse what the process holds.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE /*module*/, DWORD reason, LPVOID /*reserved*/) {
  if (reason == DLL_PROCESS_ATTACH) {
    HMODULE pinned = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCWSTR>(&DllMain), &pinned);
  }
  return TRUE;
}
