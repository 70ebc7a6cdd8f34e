#include "guest_checks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dravolin/names.h"
#include "dravolin/results.h"
#include "launch.h"
#include "stress_plan.h"
#include "test_window.h"

namespace guest {

using wine_test::NewTestWindow;

namespace {

template <typename Fn>
Fn* Find(HMODULE dll, const char* name) {
  return reinterpret_cast<Fn*>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
}

// What a process holds, each read so that growth shows: committed bytes of
// mapped views, the lowest free handle value and the lowest free TLS index.
struct Holdings {
  std::uint64_t mapped_bytes = 0;
  std::uintptr_t next_handle = 0;
  DWORD next_tls_index = 0;

  static Holdings Now() {
    Holdings h;
    MEMORY_BASIC_INFORMATION info;
    for (char* at = nullptr; VirtualQuery(at, &info, sizeof info) == sizeof info; at += info.RegionSize) {
      if (info.Type == MEM_MAPPED && info.State == MEM_COMMIT) h.mapped_bytes += info.RegionSize;
      if (static_cast<char*>(info.BaseAddress) + info.RegionSize < at) break;  // wrapped
    }
    HANDLE probe = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    h.next_handle = reinterpret_cast<std::uintptr_t>(probe);
    CloseHandle(probe);
    h.next_tls_index = TlsAlloc();
    TlsFree(h.next_tls_index);
    return h;
  }
  bool operator==(const Holdings& o) const {
    return mapped_bytes == o.mapped_bytes && next_handle == o.next_handle && next_tls_index == o.next_tls_index;
  }
  void Print(const char* when) const {
    std::printf("%s: %llu mapped bytes, next handle 0x%llx, next TLS index %lu\n", when,
                static_cast<unsigned long long>(mapped_bytes), static_cast<unsigned long long>(next_handle),
                static_cast<unsigned long>(next_tls_index));
  }
};

}  // namespace

// Loads the library, makes a first call of each section's family and
// unloads it, `cycles` times. The process must live, hold no more after the
// last cycle than after the first, and a pointer from the first cycle must
// still read the live main section.
bool Reload(int cycles) {
  MainSegment* first_view = nullptr;
  Holdings after_first;
  for (int cycle = 1; cycle <= cycles; ++cycle) {
    HMODULE dll = LoadLibraryA("Dravolin.dll");
    if (dll == nullptr) return std::printf("load %d failed\n", cycle), false;
    MainSegment* view = Find<MainSegment*()>(dll, "Q_GetShareData")();
    Find<int32_t()>(dll, "Q_GetPiece")();
    Find<int32_t(const char*)>(dll, "IsInjectExceptProcess")("reload.exe");
    Find<int32_t(const char*)>(dll, "QMVIsDocumentName")("reload.doc");
    AdminLogRecord* records[DRAVOLIN_ADMINLOG_RECORDS];
    int32_t count = 0;
    Find<int32_t(AdminLogRecord**, int32_t*)>(dll, "GetQAdminLog")(records, &count);
    if (cycle == 1) first_view = view;
    FreeLibrary(dll);
    if (cycle == 1) after_first = Holdings::Now();
  }
  const Holdings after_last = Holdings::Now();
  after_first.Print("after 1 cycle");
  after_last.Print(("after " + std::to_string(cycles) + " cycles").c_str());
  HMODULE dll = LoadLibraryA("Dravolin.dll");
  const int32_t piece = static_cast<int32_t>(GetCurrentProcessId()) ^ 0x5EED;
  Find<int32_t(int32_t)>(dll, "Q_SetPiece")(piece);
  const bool live = first_view != nullptr && first_view->Piece == piece;
  std::printf("first cycle's view %s the live state\n", live ? "reads" : "does not read");
  return live && after_first == after_last;
}

// The first calls of a process in a start-up storm: one registration, one
// list insert and one document-protection registration.
bool StormWrites(HMODULE dll, int32_t key) {
  const DWORD pid = GetCurrentProcessId();
  const std::string name = "storm-" + std::to_string(pid) + ".exe";
  return Find<int32_t(uint32_t, int32_t)>(dll, "AddDepend")(pid, key) == DRAVOLIN_OK &&
         Find<int32_t(const char*)>(dll, "InsertInjectExceptProcess")(name.c_str()) == DRAVOLIN_OK &&
         Find<int32_t(uint32_t)>(dll, "AddQMVDepend")(pid) == DRAVOLIN_OK;
}

namespace {

std::uint16_t X87ControlWord() {
  std::uint16_t cw;
  __asm__ volatile("fnstcw %0" : "=m"(cw));
  return cw;
}
void SetX87ControlWord(std::uint16_t cw) { __asm__ volatile("fldcw %0" : : "m"(cw)); }
std::uint32_t Mxcsr() {
  std::uint32_t csr;
  __asm__ volatile("stmxcsr %0" : "=m"(csr));
  return csr;
}
void SetMxcsr(std::uint32_t csr) { __asm__ volatile("ldmxcsr %0" : : "m"(csr)); }

}  // namespace

// Every export, with a marker in the thread's last error and unusual
// floating-point control words set before it: on its first call in this
// process and again in steady state, with an ended process registered.
// Prints each export that changed one, and answers whether none did.
bool LastErrorKept(HMODULE dll, DWORD ended_pid) {
  static char out[4096];
  static int32_t value;
  static AdminLogRecord* records[DRAVOLIN_ADMINLOG_RECORDS];
  static int32_t count;
  static DWORD gone;
  static HMODULE lib;
  static HWND window;
  gone = ended_pid;
  lib = dll;
  window = CreateWindowExA(0, "STATIC", "guest", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  static const int32_t values[6] = {1, 2, 3, 4, 5, 6};
#define CALL(name, type, ...)                          \
  {                                                    \
#name, [] { Find<type>(lib, #name)(__VA_ARGS__); } \
  }
  struct Call {
    const char* name;
    void (*run)();
  };
  static const Call calls[] = {
      CALL(AddDepend, int32_t(uint32_t, int32_t), gone, 3),  // first calls attach: 183 or 0 before
      CALL(AddQMVDepend, int32_t(uint32_t), gone),
      CALL(SetQAdminLog,
           int32_t(int32_t, int32_t, const char*, const char*, const char*, const char*, const char*, const char*,
                   const int32_t*),
           static_cast<int32_t>(gone), 9, "s", "m", "k", "n", "c", "l", values),
      CALL(InsertInjectExceptProcess, int32_t(const char*), "guest.exe"),
      CALL(Q_GetShareData, MainSegment * ()),
      CALL(Q_SetProtectFlag, int32_t()),  // sweeps: the ended process's open fails with 87
      CALL(Q_GetProtectCount, int32_t()),
      CALL(Q_GetProtectFlag, int32_t()),
      CALL(DelDepend, int32_t(uint32_t, int32_t), gone + 4, 3),
      CALL(AddDependHwnd, int32_t(void*), window),
      CALL(DelDependHwnd, int32_t(void*), window),
      CALL(Q_SetPiece, int32_t(int32_t), 5),
      CALL(Q_GetPiece, int32_t()),
      CALL(SetDefaultProtect, int32_t(int32_t), 1),
      CALL(Q_SetClipBoardOwner, int32_t(const char*), "C:\\x.exe"),
      CALL(Q_GetClipBoardOwner, int32_t(char*), out),
      CALL(SetDomain, int32_t(const char*), "corp"),
      CALL(GetDomain, int32_t(char*), out),
      CALL(SetImagePath, int32_t(const char*), "C:\\i.png"),
      CALL(GetImagePath, int32_t(char*), out),
      CALL(IsOwnerProcessMe, int32_t(const char*), "C:\\x.exe"),
      CALL(Q_SetProtect, void(int32_t, int32_t), 1005, 3),
      CALL(Q_GetProtect, int32_t(int32_t), 1005),
      CALL(InsertExceptProcess, int32_t(const char*), "guest.exe"),
      CALL(EarseExceptProcess, int32_t(const char*), "C:\\guest.exe"),
      CALL(IsExceptProcess, int32_t(const char*), "C:\\c.exe"),
      CALL(EarseInjectExceptProcess, int32_t(const char*), "C:\\guest.exe"),
      CALL(IsInjectExceptProcess, int32_t(const char*), "C:\\c.exe"),
      CALL(InsertClipboardExceptProcess, int32_t(const char*), "guest.exe"),
      CALL(EarseClipboardExceptProcess, int32_t(const char*), "C:\\guest.exe"),
      CALL(IsClipboardExceptProcess, int32_t(const char*), "C:\\c.exe"),
      CALL(QMVInsertProtectProcess, int32_t(const char*), "guest.exe"),
      CALL(QMVEarseProtectProcess, int32_t(const char*), "C:\\guest.exe"),
      CALL(QMVIsProtectProcess, int32_t(const char*), "C:\\c.exe"),
      CALL(QMVInsertProtectDocumentName, int32_t(const char*), "a.doc"),
      CALL(QMVEarseProtectDocumentName, int32_t(const char*), "a.doc"),
      CALL(QMVIsDocumentName, int32_t(const char*), "c.doc"),
      CALL(QMVSetConfigFilePath, int32_t(const char*), "C:\\q.ini"),
      CALL(QMVGetConfigFilePath, int32_t(char*), out),
      CALL(QMVSetPolicy, int32_t(int32_t, int32_t, const char*), 1000, 0, "text"),
      CALL(QMVGetPolicy, int32_t(int32_t, int32_t*, char*), 1005, &value, out),
      CALL(DelQMVDepend, int32_t(uint32_t), gone + 4),
      CALL(P_GetProtectFlag, int32_t(int32_t), 1),  // sweeps too
      CALL(DelQAdminLog, int32_t(int32_t, int32_t, const char*, const char*), static_cast<int32_t>(gone + 4), 9, "k",
           "c"),
      CALL(GetQAdminLog, int32_t(AdminLogRecord**, int32_t*), records, &count),  // probes the ended process
      CALL(CloseMemMap, int32_t()),
  };
#undef CALL
  static_assert(sizeof calls / sizeof calls[0] == kDravolinExportCount, "one row per export");
  const std::uint16_t cw = 0x0E7F;   // round toward zero, 53-bit precision, all exceptions masked
  const std::uint32_t csr = 0xFF80;  // round toward zero, flush to zero, all exceptions masked
  const std::uint16_t saved_cw = X87ControlWord();
  const std::uint32_t saved_csr = Mxcsr();
  bool kept = true;
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) Sleep(1100);  // the throttled queries evaluate again
    for (const Call& c : calls) {
      constexpr DWORD kMarker = 0xC0DE5EED;
      SetX87ControlWord(cw);
      SetMxcsr(csr);
      SetLastError(kMarker);
      c.run();
      const DWORD error = GetLastError();
      const std::uint16_t cw_after = X87ControlWord();
      const std::uint32_t csr_after = Mxcsr();
      if (error != kMarker || cw_after != cw || csr_after != csr) {
        std::printf("%s (%s): last error %lu, x87 0x%04x, MXCSR 0x%04x\n", c.name, pass == 0 ? "first call" : "steady",
                    static_cast<unsigned long>(error), cw_after, static_cast<unsigned>(csr_after));
        kept = false;
      }
    }
  }
  SetX87ControlWord(saved_cw);
  SetMxcsr(saved_csr);
  DestroyWindow(window);
  return kept;
}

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

namespace {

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

}  // namespace

// One thread works on the main view while another keeps releasing it.
// Success: no access violation, and once the worker stops the view goes.
bool CloseRace(DWORD ms) {
  Export<int32_t(const char*)>("InsertExceptProcess")("other.exe");
  RaceState race{0, 0};
  HANDLE worker = CreateThread(nullptr, 0, SetterThread, &race, 0, nullptr);
  auto close = Export<int32_t()>("CloseMemMap");
  const DWORD end = GetTickCount() + ms;
  long closes = 0;
  while (static_cast<int32_t>(end - GetTickCount()) > 0) closes += close() == DRAVOLIN_OK ? 1 : 0;
  InterlockedExchange(&race.stop, 1);
  WaitForSingleObject(worker, INFINITE);
  CloseHandle(worker);
  void* view = Export<void*()>("Q_GetShareData")();
  if (close() != DRAVOLIN_OK) return false;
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
    ok &= ListExport(list, "insert")(name) == DRAVOLIN_FAILED;  // too long for a slot
    ok &= ListExport(list, "test")(name) == DRAVOLIN_NOT_LISTED;
  }
  ok &= Export<int32_t(const char*)>("EarseInjectExceptProcess")(name) == DRAVOLIN_OK;
  std::printf("starved-lists: %zu MB reserved, answers %s\n", reserved >> 20, ok ? "as documented" : "wrong");
  return ok;
}

// The state a creator of the main section is in between its create and
// its first store: of this build (with the ready event), or of a peer that
// knows no event.
[[noreturn]] void HalfCreate(const char* created, bool ready_event) {
  HANDLE lock = CreateMutexA(nullptr, FALSE, DRAVOLIN_MAIN_WRITER_LOCK_NAME);
  WaitForSingleObject(lock, INFINITE);
  CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, DRAVOLIN_MAIN_SECTION_SIZE,
                     DRAVOLIN_MAIN_SECTION_NAME);
  if (ready_event) CreateEventA(nullptr, TRUE, FALSE, DRAVOLIN_MAIN_READY_NAME);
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
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION info{};
  if (!wine_test::Launch(std::string("\"") + self + "\" exit 0", si, FALSE, nullptr, info)) return 0;
  WaitForSingleObject(info.hProcess, 30000);
  CloseHandle(info.hProcess);
  CloseHandle(info.hThread);
  return info.dwProcessId;
}

}  // namespace guest
