// "Another process" for the Wine tests. It loads Dravolin.dll by name and
// runs its arguments as a sequence of commands, left to right:
//
//   attach             Q_GetShareData(), so that the main section stays alive
//   piece N            Q_SetPiece(N)
//   expect-piece N     fail unless Q_GetPiece() == N
//   domain TEXT        SetDomain(TEXT)
//   insert LIST NAME   insert into a list (except|inject|clipboard|qmvproc|qmvdoc)
//   listed LIST NAME   fail unless the list's test reports NAME as listed
//   unlisted LIST NAME fail unless it reports NAME as not listed
//   policy CODE N      fail unless QMVGetPolicy(CODE) yields N
//   qmv-self           AddQMVDepend(own process id)
//   log-self KEY       SetQAdminLog for the own process id with key number KEY
//   log-count N        fail unless GetQAdminLog lists N records
//   windows N visible|hidden   create N top-level windows
//   popup              a hidden owner window and a visible pop-up it owns
//   register KEY       AddDepend(own process id, KEY)
//   protect-flag N     fail unless Q_GetProtectFlag() == N
//   stress-depend I N  run N operations of plan I on the process table
//   stress-hwnd I N    run N operations of plan I on the window table
//   option-set C V     Q_SetProtect(C, V)
//   option-get C V     fail unless Q_GetProtect(C) == V
//   lang N             fail unless the user's default language is N (hex)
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
#include <vector>

#include "stress_plan.h"
#include "test_window.h"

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

using NameFn = int32_t(const char*);

NameFn* ListExport(const std::string& list, const char* op) {
  struct Names {
    const char* list;
    const char* insert;
    const char* test;
  };
  static const Names kNames[] = {
      {"except", "InsertExceptProcess", "IsExceptProcess"},
      {"inject", "InsertInjectExceptProcess", "IsInjectExceptProcess"},
      {"clipboard", "InsertClipboardExceptProcess", "IsClipboardExceptProcess"},
      {"qmvproc", "QMVInsertProtectProcess", "QMVIsProtectProcess"},
      {"qmvdoc", "QMVInsertProtectDocumentName", "QMVIsDocumentName"},
  };
  for (const Names& n : kNames)
    if (list == n.list) return Export<NameFn>(std::strcmp(op, "insert") == 0 ? n.insert : n.test);
  std::fprintf(stderr, "unknown list %s\n", list.c_str());
  std::exit(96);
}

using wine_test::NewTestWindow;

bool StressDepend(int child, int ops) {
  auto add = Export<int32_t(uint32_t, int32_t)>("AddDepend");
  auto del = Export<int32_t(uint32_t, int32_t)>("DelDepend");
  for (int n = 0; n < ops; ++n) {
    const stress::Op op = stress::PlanOp(child, n);
    if (op.add)
      add(op.pid, op.key);
    else
      del(op.pid, op.key);
  }
  return true;
}

bool StressHwnd(int child, int ops) {
  auto add = Export<int32_t(void*)>("AddDependHwnd");
  auto del = Export<int32_t(void*)>("DelDependHwnd");
  std::vector<HWND> windows;
  for (int i = 0; i < stress::kWindowsPerChild; ++i) {
    windows.push_back(NewTestWindow(false));
    if (windows.back() == nullptr) std::fprintf(stderr, "CreateWindowEx failed: %lu\n", GetLastError());
  }
  bool ok = true;
  for (int n = 0; n < ops; ++n) {
    const stress::Op op = stress::PlanOp(child, n);
    if (op.add) {
      const int32_t r = add(windows[op.window]);
      if (r != 0) std::fprintf(stderr, "AddDependHwnd: %d at operation %d\n", r, n);
      ok &= r == 0;
    } else
      del(windows[op.window]);
  }
  return ok;
}

int32_t LogCount() {
  void* records[50];
  int32_t count = -1;
  Export<int32_t(void**, int32_t*)>("GetQAdminLog")(records, &count);
  return count;
}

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
    } else if (cmd == "insert" || cmd == "listed" || cmd == "unlisted") {
      const char* name = i + 2 < argc ? argv[i + 2] : "";
      const int32_t r = ListExport(arg, cmd == "insert" ? "insert" : "test")(name);
      ok = cmd == "unlisted" ? r == 1 : r == 0;
      i += 2;
    } else if (cmd == "policy") {
      int32_t value = 0;
      char text[512];
      Export<int32_t(int32_t, int32_t*, char*)>("QMVGetPolicy")(std::atoi(arg), &value, text);
      ok = value == std::atoi(i + 2 < argc ? argv[i + 2] : "");
      i += 2;
    } else if (cmd == "qmv-self") {
      ok = Export<int32_t(uint32_t)>("AddQMVDepend")(GetCurrentProcessId()) == 0;
    } else if (cmd == "log-self") {
      const int32_t values[6] = {1, 2, 3, 4, 5, 6};
      ok = Export<int32_t(int32_t, int32_t, const char*, const char*, const char*, const char*, const char*,
                          const char*, const int32_t*)>("SetQAdminLog")(static_cast<int32_t>(GetCurrentProcessId()),
                                                                        std::atoi(arg), "short", "medium", "child",
                                                                        "second", "code", "long text", values) == 0;
      ++i;
    } else if (cmd == "log-count") {
      ok = LogCount() == std::atoi(arg), ++i;
    } else if (cmd == "windows") {
      const bool visible = std::strcmp(i + 2 < argc ? argv[i + 2] : "", "visible") == 0;
      for (int n = std::atoi(arg); n > 0; --n) ok &= NewTestWindow(visible) != nullptr;
      i += 2;
    } else if (cmd == "popup") {
      HWND owner = NewTestWindow(false);
      ok = owner != nullptr && NewTestWindow(true, WS_POPUP, owner) != nullptr;
    } else if (cmd == "register") {
      ok = Export<int32_t(uint32_t, int32_t)>("AddDepend")(GetCurrentProcessId(), std::atoi(arg)) == 0, ++i;
    } else if (cmd == "protect-flag") {
      ok = Export<int32_t()>("Q_GetProtectFlag")() == std::atoi(arg), ++i;
    } else if (cmd == "stress-depend" || cmd == "stress-hwnd") {
      const int child = std::atoi(arg), ops = std::atoi(i + 2 < argc ? argv[i + 2] : "0");
      ok = cmd == "stress-depend" ? StressDepend(child, ops) : StressHwnd(child, ops);
      i += 2;
    } else if (cmd == "option-set") {
      Export<void(int32_t, int32_t)>("Q_SetProtect")(std::atoi(arg), std::atoi(i + 2 < argc ? argv[i + 2] : "0"));
      i += 2;
    } else if (cmd == "option-get") {
      const int32_t value = Export<int32_t(int32_t)>("Q_GetProtect")(std::atoi(arg));
      ok = value == std::atoi(i + 2 < argc ? argv[i + 2] : "0");
      if (!ok) std::fprintf(stderr, "Q_GetProtect(%s) = %d\n", arg, value);
      i += 2;
    } else if (cmd == "lang") {
      ok = GetUserDefaultLangID() == std::strtoul(arg, nullptr, 16), ++i;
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
