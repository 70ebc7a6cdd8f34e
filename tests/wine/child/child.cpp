// "Another process" for the Wine tests. It loads Dravolin.dll by name and
// runs its arguments as a sequence of commands, left to right:
//
//   attach             Q_GetShareData(), so that the main section stays alive
//   piece N            Q_SetPiece(N)
//   expect-piece N     fail unless Q_GetPiece() == N
//   domain TEXT        SetDomain(TEXT)
//   signal NAME        set the named event NAME
//   wait NAME          wait for the named event NAME (at most 60 s)
//   sleep MS           sleep
//   exit N             end now with exit code N
//
// The exit code is 0 when every command succeeded, else 100 + the index of
// the command that failed.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

HMODULE g_dll;

template <typename Fn>
Fn* Export(const char* name) {
  auto p = GetProcAddress(g_dll, name);
  if (p == nullptr) {
    std::fprintf(stderr, "missing export %s\n", name);
    std::exit(98);
  }
  return reinterpret_cast<Fn*>(reinterpret_cast<void*>(p));
}

HANDLE OpenNamedEvent(const char* name) { return CreateEventA(nullptr, TRUE, FALSE, name); }

}  // namespace

int main(int argc, char** argv) {
  g_dll = LoadLibraryA("Dravolin.dll");
  if (g_dll == nullptr) return 97;
  for (int i = 1; i < argc; ++i) {
    const std::string cmd = argv[i];
    const char* arg = i + 1 < argc ? argv[i + 1] : "";
    bool ok = true;
    if (cmd == "attach") {
      ok = Export<void*()>("Q_GetShareData")() != nullptr;
    } else if (cmd == "piece") {
      ok = Export<int32_t(int32_t)>("Q_SetPiece")(std::atoi(arg)) == 0, ++i;
    } else if (cmd == "expect-piece") {
      ok = Export<int32_t()>("Q_GetPiece")() == std::atoi(arg), ++i;
    } else if (cmd == "domain") {
      ok = Export<int32_t(const char*)>("SetDomain")(arg) == 0, ++i;
    } else if (cmd == "signal") {
      HANDLE e = OpenNamedEvent(arg);
      SetEvent(e);
      CloseHandle(e), ++i;
    } else if (cmd == "wait") {
      HANDLE e = OpenNamedEvent(arg);
      ok = WaitForSingleObject(e, 60000) == WAIT_OBJECT_0;
      CloseHandle(e), ++i;
    } else if (cmd == "sleep") {
      Sleep(static_cast<DWORD>(std::atoi(arg))), ++i;
    } else if (cmd == "exit") {
      return std::atoi(arg);
    } else {
      std::fprintf(stderr, "unknown command %s\n", cmd.c_str());
      return 99;
    }
    if (!ok) return 100 + i;
  }
  return 0;
}
