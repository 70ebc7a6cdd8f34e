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
//   register-pid PID KEY  AddDepend(PID, KEY)
//   protect-flag N     fail unless Q_GetProtectFlag() == N
//   expect-qmv-flag M N  fail unless P_GetProtectFlag(M) == N
//   stress-depend I N  run N operations of plan I on the process table
//   stress-hwnd I N    run N operations of plan I on the window table
//   option-set C V     Q_SetProtect(C, V)
//   option-get C V     fail unless Q_GetProtect(C) == V
//   lang N             fail unless the user's default language is N (hex)
//   exercise-write PID        write the known picture of exercise.h (pid registered, a window of its own)
//   exercise-verify PID HWND  fail unless the picture is there, with HWND as the window entry
//   add-hwnd HWND / del-hwnd HWND   AddDependHwnd / DelDependHwnd of a handle given in hex
//   hold-locks NAME    take all four writer locks, set the event NAME, and hang
//   write-loop         call writing exports of every section forever (to be killed)
//   stress-shared I N  run N operations of plan I on process ids shared by all children
//   close-race MS      one thread sets and gets texts while another calls CloseMemMap, for MS
//   starved-lists      fill the address space, then call every list export with a 64 MB name
//   signal NAME        set the named event NAME
//   wait NAME          wait for the named event NAME (at most 60 s)
//   count NAME         release the named semaphore NAME once
//   sleep MS           sleep
//   desktop            make a hidden window and keep it: while this process
//                      lives, the prefix's desktop stays up
//   exit N             end now with exit code N
//   storm-writes KEY   AddDepend(own id, KEY), an inject-list insert and AddQMVDepend(own id)
//   last-error         every export keeps the last error and the FP control words
//   reload N           (alone, first) load, call and unload the library N times
//   half-create NAME   as the main section's creator would: take its writer
//                      lock, open its ready event, create the section; then
//                      set the event NAME and hang (to be killed before a store)
//   first-call-ms MS   time Q_GetPiece() as this process's first call; fail
//                      when it took MS milliseconds or more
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

#include "dravolin/layout.h"
#include "dravolin/names.h"
#include "exercise.h"
#include "guest_checks.h"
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

bool StressShared(int child, int ops) {
  auto add = Export<int32_t(uint32_t, int32_t)>("AddDepend");
  auto del = Export<int32_t(uint32_t, int32_t)>("DelDepend");
  for (int n = 0; n < ops; ++n) {
    const stress::Op op = stress::SharedOp(child, n);
    if (op.add) {
      add(op.pid, op.key);
    } else {
      del(op.pid, op.key);
    }
  }
  return true;
}

// Takes every writer lock and never lets go.
[[noreturn]] void HoldLocks(const char* ready) {
  for (const char* name : {DRAVOLIN_MAIN_WRITER_LOCK_NAME, DRAVOLIN_EXCEPT_WRITER_LOCK_NAME,
                           DRAVOLIN_QMV_WRITER_LOCK_NAME, DRAVOLIN_ADMINLOG_WRITER_LOCK_NAME}) {
    HANDLE mutex = CreateMutexA(nullptr, FALSE, name);
    WaitForSingleObject(mutex, INFINITE);
  }
  HANDLE e = OpenNamedEvent(ready);
  SetEvent(e);
  for (;;) Sleep(INFINITE);
}

// Writers of every section, as fast as they go, until the test kills it.
[[noreturn]] void WriteLoop() {
  auto add = Export<int32_t(uint32_t, int32_t)>("AddDepend");
  auto del = Export<int32_t(uint32_t, int32_t)>("DelDepend");
  auto domain = Export<int32_t(const char*)>("SetDomain");
  auto insert = Export<int32_t(const char*)>("InsertInjectExceptProcess");
  auto qmv_insert = Export<int32_t(const char*)>("QMVInsertProtectDocumentName");
  auto qmv_erase = Export<int32_t(const char*)>("QMVEarseProtectDocumentName");
  auto add_qmv = Export<int32_t(uint32_t)>("AddQMVDepend");
  auto del_qmv = Export<int32_t(uint32_t)>("DelQMVDepend");
  auto log = Export<int32_t(int32_t, int32_t, const char*, const char*, const char*, const char*, const char*,
                            const char*, const int32_t*)>("SetQAdminLog");
  auto unlog = Export<int32_t(int32_t, int32_t, const char*, const char*)>("DelQAdminLog");
  const auto self = static_cast<int32_t>(GetCurrentProcessId());
  char name[64];
  for (uint32_t n = 0;; ++n) {
    const uint32_t pid = 0x40000000u + n % 16;
    add(pid, static_cast<int32_t>(n % 7 + 1));
    del(pid, static_cast<int32_t>((n + 3) % 7 + 1));
    std::snprintf(name, sizeof name, "name-%u.exe", n % 300);
    domain(name);
    insert(name);
    qmv_insert(name);
    qmv_erase(name);
    add_qmv(pid);
    del_qmv(pid ^ 1);
    log(self, static_cast<int32_t>(n % 60 + 1), "s", "m", name, "n", "c", "long", nullptr);
    unlog(self, static_cast<int32_t>((n + 30) % 60 + 1), name, "c");
  }
}

struct RaceState {
  volatile LONG stop;
  LONG faults;
};

DWORD WINAPI SetterThread(LPVOID param) {
  auto* race = static_cast<RaceState*>(param);
  auto set = Export<int32_t(const char*)>("SetImagePath");
  auto get = Export<int32_t(char*)>("GetImagePath");
  auto piece = Export<int32_t(int32_t)>("Q_SetPiece");
  auto test = Export<int32_t(const char*)>("IsExceptProcess");
  char out[4096];
  for (int n = 0; !race->stop; ++n) {
    set("C:\\race\\image.png");
    get(out);
    piece(n);
    test("C:\\race\\app.exe");
  }
  return 0;
}

// One thread works on the main view while another keeps releasing it.
// Success: no access violation, and once the worker stops the view goes.
bool CloseRace(DWORD ms) {
  Export<int32_t(const char*)>("InsertExceptProcess")("other.exe");
  RaceState race{0, 0};
  HANDLE worker = CreateThread(nullptr, 0, SetterThread, &race, 0, nullptr);
  auto close = Export<int32_t()>("CloseMemMap");
  const DWORD end = GetTickCount() + ms;
  long closes = 0;
  while (static_cast<int32_t>(end - GetTickCount()) > 0) closes += close() == 0 ? 1 : 0;
  InterlockedExchange(&race.stop, 1);
  WaitForSingleObject(worker, INFINITE);
  CloseHandle(worker);
  void* view = Export<void*()>("Q_GetShareData")();
  if (close() != 0) return false;
  MEMORY_BASIC_INFORMATION info{};
  VirtualQuery(view, &info, sizeof info);
  std::printf("close-race: %ld releases, view %s afterwards\n", closes, info.State == MEM_FREE ? "released" : "mapped");
  return info.State == MEM_FREE;
}

// With the address space nearly full, a list export given a name of 64 MB
// must answer (an insert refuses it) and nothing may end the process.
bool StarvedLists() {
  const size_t big = 64u << 20;
  char* name = static_cast<char*>(VirtualAlloc(nullptr, big + 1, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  if (name == nullptr) return false;
  std::memset(name, 'n', big);
  name[big] = '\0';
  Export<int32_t(const char*)>("IsExceptProcess")("attach");  // the sections are attached first
  Export<int32_t(const char*)>("IsInjectExceptProcess")("attach");
  Export<int32_t(const char*)>("QMVIsDocumentName")("attach");
  Export<int32_t(const char*)>("InsertInjectExceptProcess")("short.exe");
  size_t reserved = 0;
  for (size_t chunk = 64u << 20; chunk >= 4096; chunk /= 2)
    while (VirtualAlloc(nullptr, chunk, MEM_RESERVE, PAGE_NOACCESS) != nullptr) reserved += chunk;
  bool ok = true;
  for (const char* list : {"except", "inject", "clipboard", "qmvproc", "qmvdoc"}) {
    ok &= ListExport(list, "insert")(name) == 1;  // too long for a slot
    ok &= ListExport(list, "test")(name) == 1;
  }
  ok &= Export<int32_t(const char*)>("EarseInjectExceptProcess")(name) == 0;
  std::printf("starved-lists: %zu MB reserved, answers %s\n", reserved >> 20, ok ? "as documented" : "wrong");
  return ok;
}

// The state a creator of the main section is in between its create and
// its first store.
[[noreturn]] void HalfCreate(const char* created) {
  HANDLE lock = CreateMutexA(nullptr, FALSE, DRAVOLIN_MAIN_WRITER_LOCK_NAME);
  WaitForSingleObject(lock, INFINITE);
  CreateEventA(nullptr, TRUE, FALSE, DRAVOLIN_MAIN_READY_NAME);
  CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, DRAVOLIN_MAIN_SECTION_SIZE,
                     DRAVOLIN_MAIN_SECTION_NAME);
  SetEvent(OpenNamedEvent(created));
  for (;;) Sleep(INFINITE);
}

bool FirstCallWithin(double limit_ms) {
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  auto piece = Export<int32_t()>("Q_GetPiece");
  QueryPerformanceCounter(&start);
  piece();
  QueryPerformanceCounter(&end);
  const double ms =
      1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
  std::printf("first call: %.2f ms (%d-bit)\n", ms, static_cast<int>(sizeof(void*) * 8));
  return ms < limit_ms;
}

int32_t LogCount() {
  void* records[50];
  int32_t count = -1;
  Export<int32_t(void**, int32_t*)>("GetQAdminLog")(records, &count);
  return count;
}

// A process that has ended: its id for the sweeps to find gone.
DWORD EndedProcessId() {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string command = std::string("\"") + self + "\" exit 0";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION info{};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &info)) return 0;
  WaitForSingleObject(info.hProcess, 30000);
  CloseHandle(info.hProcess);
  CloseHandle(info.hThread);
  return info.dwProcessId;
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything loads the library: this command loads it itself.
  if (argc == 3 && std::strcmp(argv[1], "reload") == 0) return guest::Reload(std::atoi(argv[2])) ? 0 : 1;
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
    } else if (cmd == "register-pid") {
      ok = Export<int32_t(uint32_t, int32_t)>("AddDepend")(std::strtoul(arg, nullptr, 0),
                                                           std::atoi(i + 2 < argc ? argv[i + 2] : "1")) == 0,
      i += 2;
    } else if (cmd == "register") {
      ok = Export<int32_t(uint32_t, int32_t)>("AddDepend")(GetCurrentProcessId(), std::atoi(arg)) == 0, ++i;
    } else if (cmd == "expect-qmv-flag") {
      ok = Export<int32_t(int32_t)>("P_GetProtectFlag")(std::atoi(arg)) == std::atoi(i + 2 < argc ? argv[i + 2] : ""),
      i += 2;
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
    } else if (cmd == "exercise-write") {
      HWND window = NewTestWindow(false);
      const std::string error = exercise::Write(exercise::Exports(g_dll), std::strtoul(arg, nullptr, 0), window);
      if (!error.empty()) std::fprintf(stderr, "%s\n", error.c_str());
      ok = error.empty(), ++i;
    } else if (cmd == "exercise-verify") {
      const uint32_t window = std::strtoul(i + 2 < argc ? argv[i + 2] : "0", nullptr, 16);
      const std::string error = exercise::Verify(exercise::Exports(g_dll), std::strtoul(arg, nullptr, 0), window);
      if (!error.empty()) std::fprintf(stderr, "differs: %s\n", error.c_str());
      ok = error.empty(), i += 2;
    } else if (cmd == "add-hwnd" || cmd == "del-hwnd") {
      // A handle stored in 32 bits, made native by sign extension.
      void* window =
          reinterpret_cast<void*>(static_cast<intptr_t>(static_cast<int32_t>(std::strtoul(arg, nullptr, 16))));
      Export<void*()>("Q_GetShareData")();
      ok = Export<int32_t(void*)>(cmd == "add-hwnd" ? "AddDependHwnd" : "DelDependHwnd")(window) == 0, ++i;
    } else if (cmd == "hold-locks") {
      HoldLocks(arg);
    } else if (cmd == "write-loop") {
      WriteLoop();
    } else if (cmd == "stress-shared") {
      ok = StressShared(std::atoi(arg), std::atoi(i + 2 < argc ? argv[i + 2] : "0")), i += 2;
    } else if (cmd == "close-race") {
      ok = CloseRace(static_cast<DWORD>(std::atoi(arg))), ++i;
    } else if (cmd == "starved-lists") {
      ok = StarvedLists();
    } else if (cmd == "lang") {
      ok = GetUserDefaultLangID() == std::strtoul(arg, nullptr, 16), ++i;
    } else if (cmd == "signal") {
      HANDLE e = OpenNamedEvent(arg);
      SetEvent(e);
      CloseHandle(e), ++i;
    } else if (cmd == "count") {
      HANDLE semaphore = OpenSemaphoreA(SEMAPHORE_MODIFY_STATE, FALSE, arg);
      ok = semaphore != nullptr && ReleaseSemaphore(semaphore, 1, nullptr);
      if (semaphore != nullptr) CloseHandle(semaphore);
      ++i;
    } else if (cmd == "wait") {
      HANDLE e = OpenNamedEvent(arg);
      ok = WaitForSingleObject(e, 60000) == WAIT_OBJECT_0;
      CloseHandle(e), ++i;
    } else if (cmd == "desktop") {
      ok = NewTestWindow(false) != nullptr;
    } else if (cmd == "sleep") {
      Sleep(static_cast<DWORD>(std::atoi(arg))), ++i;
    } else if (cmd == "storm-writes") {
      ok = guest::StormWrites(g_dll, std::atoi(arg)), ++i;
    } else if (cmd == "last-error") {
      const DWORD ended = EndedProcessId();
      ok = ended != 0 && guest::LastErrorKept(g_dll, ended);
    } else if (cmd == "half-create") {
      HalfCreate(arg);
    } else if (cmd == "first-call-ms") {
      ok = FirstCallWithin(std::atof(arg)), ++i;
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
