// The real Dravolin.dll, loaded by name as a watched process loads it, each
// export timed against a floor measured in the same process in the same
// run. A row prints the export's time, the floor's and their ratio: the
// median of the per-batch ratios over kBatches batches, with the lowest and
// highest. Figures only: nothing here passes or fails.
//
//   dll_bench.exe              every row
//   dll_bench.exe --hosts | --loads | --cached   only the hosts', the loads' or the cached flags' rows
//   dll_bench.exe --echo NAME  (internal) the pipe echo server of the floor
//   dll_bench.exe --idle NAME  (internal) a live process that waits
//   dll_bench.exe --sweep NAME (internal) sweeps until told to stop
//   dll_bench.exe --load DLL FILE (internal) loads DLL, makes a first call of
//                              each family, unloads it; writes the three times to FILE
//   dll_bench.exe --qmv-host NAME MODE (internal) asks P_GetProtectFlag(MODE)
//                              until told to stop; exits with its median evaluation in us
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "dravolin/dravolin.h"

namespace {

constexpr int kBatches = 15;

HMODULE g_dll;
template <typename Fn>
Fn* Export(const char* name) {
  return reinterpret_cast<Fn*>(reinterpret_cast<void*>(GetProcAddress(g_dll, name)));
}

double Now() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Seconds per call of fn, over n calls.
double PerCall(const std::function<void()>& fn, int n) {
  const double start = Now();
  for (int i = 0; i < n; ++i) fn();
  return (Now() - start) / n;
}

struct Figure {
  double op, floor, median, low, high;
};

// Samples of an operation and of its floor, each pair taken together.
struct Samples {
  std::vector<double> ops, floors, ratios;
  void Add(double op, double floor) {
    ops.push_back(op);
    floors.push_back(floor);
    ratios.push_back(op / floor);
  }
  // Medians, and the ratios' range.
  Figure Summary() const {
    auto median = [](std::vector<double> v) {
      std::sort(v.begin(), v.end());
      return v[v.size() / 2];
    };
    return {median(ops), median(floors), median(ratios), *std::min_element(ratios.begin(), ratios.end()),
            *std::max_element(ratios.begin(), ratios.end())};
  }
};

// Interleaved batches of the operation and its floor; the ratio per batch.
Figure Measure(const std::function<void()>& op, const std::function<void()>& floor, int n) {
  op();
  floor();
  Samples s;
  for (int b = 0; b < kBatches; ++b) {
    const double f = PerCall(floor, n);
    s.Add(PerCall(op, n), f);
  }
  return s.Summary();
}

std::string Human(double seconds) {
  char text[32];
  if (seconds < 1e-6) {
    std::snprintf(text, sizeof text, "%.1f ns", seconds * 1e9);
  } else if (seconds < 1e-3) {
    std::snprintf(text, sizeof text, "%.2f us", seconds * 1e6);
  } else {
    std::snprintf(text, sizeof text, "%.2f ms", seconds * 1e3);
  }
  return text;
}

void Row(const char* what, const char* floor_name, const Figure& f) {
  std::printf("%-52s %11s %11s  %-22s %9.3f  [%.3f .. %.3f]\n", what, Human(f.op).c_str(), Human(f.floor).c_str(),
              floor_name, f.median, f.low, f.high);
  std::fflush(stdout);
}

// ---- Floors ----

// The cheapest correct rule for ASCII: the name lowered once, each entry
// compared in place with A-Z folded.
struct ByteScan {
  std::vector<std::string> entries;
  std::string name;
  bool operator()() const {
    for (const std::string& e : entries) {
      const std::size_t n = e.size();
      if (n == 0 || n > name.size()) continue;
      for (std::size_t p = 0; p + n <= name.size(); ++p) {
        std::size_t k = 0;
        while (k < n) {
          char c = e[k];
          if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
          if (c != name[p + k]) break;
          ++k;
        }
        if (k == n) return true;
      }
    }
    return false;
  }
};

volatile DWORD g_sink;
volatile LONG g_in_flight;

// The least a list without a count must do, even when it is empty: look at
// the first byte of every slot (255 slots of 260 bytes, as in the section).
struct FirstByteScan {
  std::vector<char> slots = std::vector<char>(255 * 260);
  DWORD operator()() const {
    unsigned any = 0;
    for (std::size_t i = 0; i < 255; ++i) any |= static_cast<unsigned char>(slots[i * 260]);
    return any;
  }
};

struct EchoClient {
  HANDLE pipe = INVALID_HANDLE_VALUE;
  void RoundTrip() {
    char request[16] = "0123456789abcde";
    char reply[16];
    DWORD read = 0;
    TransactNamedPipe(pipe, request, sizeof request, reply, sizeof reply, &read, nullptr);
  }
};

int EchoServer(const char* name) {
  HANDLE pipe = CreateNamedPipeA(name, PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1, 64,
                                 64, 0, nullptr);
  if (pipe == INVALID_HANDLE_VALUE || !(ConnectNamedPipe(pipe, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED))
    return 1;
  char buffer[64];
  DWORD n = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &n, nullptr)) {
    DWORD written = 0;
    WriteFile(pipe, buffer, n, &written, nullptr);
  }
  return 0;
}

PROCESS_INFORMATION StartSelf(const std::string& arguments) {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string command = std::string("\"") + path + "\" " + arguments;
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
  return pi;
}

int Idle(const char* event) {
  HANDLE e = CreateEventA(nullptr, TRUE, FALSE, event);
  WaitForSingleObject(e, INFINITE);
  return 0;
}

int Sweeper(const char* event) {
  g_dll = LoadLibraryA("Dravolin.dll");
  auto sweep = Export<int32_t()>("Q_SetProtectFlag");
  HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, event);
  while (WaitForSingleObject(stop, 0) == WAIT_TIMEOUT) sweep();
  return 0;
}

// One load of a DLL in a fresh process: LoadLibrary, a first call of each
// section's family (for the empty DLL, four calls of its one function, each
// with an open and a map of one section), and FreeLibrary; the three times,
// in seconds, into `file`.
int LoadOnce(const char* dll, const char* file) {
  const double start = Now();
  HMODULE module = LoadLibraryA(dll);
  const double loaded = Now();
  if (module == nullptr) return 1;
  g_dll = module;
  if (GetProcAddress(module, "EmptyCall") != nullptr) {
    // The floor of the first calls: the system's part of attaching, an open
    // and a map of each of the four sections by name.
    for (const char* name : {DRAVOLIN_MAIN_SECTION_NAME, DRAVOLIN_EXCEPT_SECTION_NAME, DRAVOLIN_QMV_SECTION_NAME,
                             DRAVOLIN_ADMINLOG_SECTION_NAME}) {
      Export<int()>("EmptyCall")();
      HANDLE mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name);
      if (mapping != nullptr && MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0) == nullptr) return 1;
    }
  } else {
    Export<int32_t()>("Q_GetPiece")();
    Export<int32_t(const char*)>("IsInjectExceptProcess")("");
    Export<int32_t(const char*)>("QMVIsDocumentName")("");
    AdminLogRecord* records[DRAVOLIN_ADMINLOG_RECORDS];
    int32_t count = 0;
    Export<int32_t(AdminLogRecord**, int32_t*)>("GetQAdminLog")(records, &count);
  }
  const double called = Now();
  FreeLibrary(module);
  const double freed = Now();
  FILE* out = std::fopen(file, "w");
  if (out == nullptr) return 1;
  std::fprintf(out, "%.9f %.9f %.9f\n", loaded - start, called - loaded, freed - called);
  std::fclose(out);
  return 0;
}

// A host that asks whether document protection is on, as a watched process
// does: often, so that its one-second throttle expires at once each time.
// Each second's longest call is that second's evaluation.
int QmvHost(const char* event, int32_t mode) {
  g_dll = LoadLibraryA("Dravolin.dll");
  auto flag = Export<int32_t(int32_t)>("P_GetProtectFlag");
  HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, event);
  // One call a second, each past the throttle: every call is an evaluation.
  std::vector<double> evaluations;
  while (WaitForSingleObject(stop, 1010) == WAIT_TIMEOUT) {
    const double start = Now();
    flag(mode);
    evaluations.push_back(Now() - start);
  }
  if (evaluations.empty()) return 0;
  std::sort(evaluations.begin(), evaluations.end());
  return static_cast<int>(evaluations[evaluations.size() / 2] * 1e6);
}

// CPU seconds the whole machine has spent busy, every process and Wine's
// own server included: the host system's /proc/stat (through Wine's Z:
// drive), whose first line counts every core in 1/100 s; the system's own
// figure where that cannot be read.
double MachineBusySeconds() {
  HANDLE stat = CreateFileA("Z:\\proc\\stat", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (stat != INVALID_HANDLE_VALUE) {
    char text[512] = {};
    DWORD n = 0;
    ReadFile(stat, text, sizeof text - 1, &n, nullptr);
    CloseHandle(stat);
    unsigned long long user, nice, system, idle, iowait, irq, softirq, steal;
    if (std::sscanf(text, "cpu %llu %llu %llu %llu %llu %llu %llu %llu", &user, &nice, &system, &idle, &iowait, &irq,
                    &softirq, &steal) == 8)
      return static_cast<double>(user + nice + system + irq + softirq + steal) / 100.0;
  }
  FILETIME idle, kernel, user;
  GetSystemTimes(&idle, &kernel, &user);
  auto seconds = [](const FILETIME& t) {
    return static_cast<double>((static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime) * 1e-7;
  };
  return seconds(kernel) - seconds(idle) + seconds(user);  // kernel time includes idle time
}

// The text of a host file through Wine's Z: drive; empty when it cannot be read.
std::string HostFile(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  char text[1024] = {};
  DWORD n = 0;
  ReadFile(file, text, sizeof text - 1, &n, nullptr);
  CloseHandle(file);
  return text;
}

// CPU seconds that Wine's server has used: its /proc/PID/stat, the process
// found by its name; -1 when there is none to read.
double WineserverSeconds() {
  static const std::string stat = [] {
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA("Z:\\proc\\*", &entry);
    std::string found;
    if (find == INVALID_HANDLE_VALUE) return found;
    do {
      const std::string dir = std::string("Z:\\proc\\") + entry.cFileName;
      if (entry.cFileName[0] >= '1' && entry.cFileName[0] <= '9' &&
          HostFile(dir + "\\comm").rfind("wineserver", 0) == 0)
        found = dir + "\\stat";
    } while (found.empty() && FindNextFileA(find, &entry));
    FindClose(find);
    return found;
  }();
  if (stat.empty()) return -1;
  const std::string text = HostFile(stat);
  const std::size_t close = text.rfind(')');  // after the command's name, which may hold spaces
  unsigned long long user = 0, system = 0;
  if (close == std::string::npos ||
      std::sscanf(text.c_str() + close + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user, &system) !=
          2)
    return -1;
  return static_cast<double>(user + system) / 100.0;
}

struct Waiter {
  volatile LONG stop = 0;
  std::vector<double> waits;
};

DWORD WINAPI WaiterThread(LPVOID param) {
  auto* w = static_cast<Waiter*>(param);
  HANDLE lock = CreateMutexA(nullptr, FALSE, DRAVOLIN_MAIN_WRITER_LOCK_NAME);
  for (int i = 0; !w->stop; ++i) {
    Sleep(i % 3);
    const double start = Now();
    WaitForSingleObject(lock, INFINITE);
    w->waits.push_back(Now() - start);
    ReleaseMutex(lock);
  }
  CloseHandle(lock);
  return 0;
}

std::string Unique(const char* what) {
  return std::string("dll_bench.") + what + "." + std::to_string(GetCurrentProcessId());
}

void GetTickFloor() { g_sink = GetTickCount(); }

// The executable path the list rows test.
const std::string kAppPath = "c:\\program files\\vendor\\application\\app.exe";

// A pipe round trip's floor: the echo server of this program, started here.
class EchoFloor {
 public:
  EchoFloor() : echo_(StartSelf("--echo " + Name())) {
    for (int i = 0; i < 200 && client_.pipe == INVALID_HANDLE_VALUE; ++i) {
      client_.pipe = CreateFileA(Name().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      if (client_.pipe == INVALID_HANDLE_VALUE) Sleep(10);
    }
    DWORD mode = PIPE_READMODE_MESSAGE;
    SetNamedPipeHandleState(client_.pipe, &mode, nullptr, nullptr);
  }
  ~EchoFloor() {
    CloseHandle(client_.pipe);
    WaitForSingleObject(echo_.hProcess, 5000);
  }
  EchoFloor(const EchoFloor&) = delete;
  EchoFloor& operator=(const EchoFloor&) = delete;
  std::function<void()> RoundTrip() {
    return [this] { client_.RoundTrip(); };
  }

 private:
  static std::string Name() { return "\\\\.\\pipe\\" + Unique("echo"); }
  PROCESS_INFORMATION echo_;
  EchoClient client_;
};

// Live processes that wait until told to end, registered as the rows ask.
class IdleProcesses {
 public:
  IdleProcesses() : stop_(CreateEventA(nullptr, TRUE, FALSE, Unique("idle").c_str())) {}
  ~IdleProcesses() {
    SetEvent(stop_);
    for (const PROCESS_INFORMATION& p : processes_) WaitForSingleObject(p.hProcess, 5000);
    CloseHandle(stop_);
  }
  IdleProcesses(const IdleProcesses&) = delete;
  IdleProcesses& operator=(const IdleProcesses&) = delete;
  // Starts processes until there are n; registers each new one with `add`.
  template <typename Visit>
  void ForEach(Visit visit) const {
    for (const PROCESS_INFORMATION& p : processes_) visit(p.dwProcessId);
  }
  template <typename Add>
  void GrowTo(std::size_t n, Add add) {
    while (processes_.size() < n) {
      processes_.push_back(StartSelf("--idle " + Unique("idle")));
      add(processes_.back().dwProcessId);
    }
  }
  // Ends the newest one, which stays registered: the next sweep finds it ended.
  void EndOne() {
    const PROCESS_INFORMATION p = processes_.back();
    processes_.pop_back();
    TerminateProcess(p.hProcess, 0);
    WaitForSingleObject(p.hProcess, 5000);
    CloseHandle(p.hProcess);
    CloseHandle(p.hThread);
  }
  // The old way of a sweep: an open, a zero-time wait and a close per process.
  void ProbeEach() const {
    for (const PROCESS_INFORMATION& p : processes_) {
      HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, p.dwProcessId);
      g_sink = WaitForSingleObject(h, 0);
      CloseHandle(h);
    }
  }
  std::size_t size() const { return processes_.size(); }

 private:
  HANDLE stop_;
  std::vector<PROCESS_INFORMATION> processes_;
};

// Cached protect flags against a bare GetTickCount
void CachedFlagRows() {
  // Looked up once: a lookup per call would be measured with the export.
  auto q_get_flag = Export<int32_t()>("Q_GetProtectFlag");
  auto p_get_flag = Export<int32_t(int32_t)>("P_GetProtectFlag");
  q_get_flag();
  p_get_flag(0);
  Row("Q_GetProtectFlag (cached)", "GetTickCount", Measure([&] { q_get_flag(); }, GetTickFloor, 200000));
  Row("P_GetProtectFlag (cached)", "GetTickCount", Measure([&] { p_get_flag(0); }, GetTickFloor, 200000));
}

// The list tests
void ListTestRows() {
  struct List {
    const char* name;
    const char* insert;
    const char* test;
    int capacity;
  };
  const List lists[] = {{"IsExceptProcess", "InsertExceptProcess", "IsExceptProcess", 254},
                        {"IsInjectExceptProcess", "InsertInjectExceptProcess", "IsInjectExceptProcess", 254},
                        {"IsClipboardExceptProcess", "InsertClipboardExceptProcess", "IsClipboardExceptProcess", 254},
                        {"QMVIsProtectProcess", "QMVInsertProtectProcess", "QMVIsProtectProcess", 254},
                        {"QMVIsDocumentName", "QMVInsertProtectDocumentName", "QMVIsDocumentName", 254}};
  const std::string& name = kAppPath;
  for (const List& l : lists) {
    auto test = Export<int32_t(const char*)>(l.test);
    Row((std::string(l.name) + ", empty list").c_str(), "GetTickCount",
        Measure([&] { test(name.c_str()); }, GetTickFloor, 100000));
  }
  // Two floors of their own: the except list lives in the main section,
  // whose calls count themselves in and out (two interlocked operations) so
  // that CloseMemMap never unmaps a view in use; the document-protection
  // lists have no count, so even an empty one is a scan of first bytes.
  {
    auto test = Export<int32_t(const char*)>("IsExceptProcess");
    Row("IsExceptProcess, empty list", "GetTickCount+in/out",
        Measure([&] { test(name.c_str()); },
                [&] {
                  InterlockedIncrement(&g_in_flight);
                  GetTickFloor();
                  InterlockedDecrement(&g_in_flight);
                },
                100000));
    const FirstByteScan first_bytes;
    for (const char* which : {"QMVIsProtectProcess", "QMVIsDocumentName"}) {
      auto qmv_test = Export<int32_t(const char*)>(which);
      Row((std::string(which) + ", empty list").c_str(), "first-byte scan",
          Measure([&] { qmv_test(name.c_str()); }, [&] { g_sink = first_bytes(); }, 100000));
    }
  }
  for (const List& l : lists) {
    auto insert = Export<int32_t(const char*)>(l.insert);
    auto test = Export<int32_t(const char*)>(l.test);
    ByteScan scan{{}, name};
    for (int fill : {127, 254}) {
      while (static_cast<int>(scan.entries.size()) < fill) {
        const std::string entry = "Entry" + std::to_string(scan.entries.size()) + "-Tool.EXE";
        insert(entry.c_str());
        scan.entries.push_back(entry);
      }
      Row((std::string(l.name) + ", " + std::to_string(fill) + " entries, no match").c_str(), "byte scan",
          Measure([&] { test(name.c_str()); }, [&] { g_sink = scan(); }, 2000));
    }
  }
}

// Read-only queries against a 16-byte pipe round trip
void QueryRows(const std::function<void()>& round_trip) {
  static char text[4096];
  int32_t value = 0;
  auto get_piece = Export<int32_t()>("Q_GetPiece");
  auto get_domain = Export<int32_t(char*)>("GetDomain");
  auto get_image = Export<int32_t(char*)>("GetImagePath");
  auto get_clip = Export<int32_t(char*)>("Q_GetClipBoardOwner");
  auto get_count = Export<int32_t()>("Q_GetProtectCount");
  auto get_share = Export<MainSegment*()>("Q_GetShareData");
  auto owner_me = Export<int32_t(const char*)>("IsOwnerProcessMe");
  auto get_option = Export<int32_t(int32_t)>("Q_GetProtect");
  auto get_config = Export<int32_t(char*)>("QMVGetConfigFilePath");
  auto get_policy = Export<int32_t(int32_t, int32_t*, char*)>("QMVGetPolicy");
  auto is_except = Export<int32_t(const char*)>("IsExceptProcess");
  const std::vector<std::pair<const char*, std::function<void()>>> queries = {
      {"Q_GetPiece", [&] { get_piece(); }},
      {"GetDomain", [&] { get_domain(text); }},
      {"GetImagePath", [&] { get_image(text); }},
      {"Q_GetClipBoardOwner", [&] { get_clip(text); }},
      {"Q_GetProtectCount", [&] { get_count(); }},
      {"Q_GetShareData", [&] { get_share(); }},
      {"IsOwnerProcessMe", [&] { owner_me("C:\\app.exe"); }},
      {"Q_GetProtect(1005)", [&] { get_option(1005); }},
      {"QMVGetConfigFilePath", [&] { get_config(text); }},
      {"QMVGetPolicy(1005)", [&] { get_policy(1005, &value, text); }},
      {"IsExceptProcess, 254 entries", [&] { is_except(kAppPath.c_str()); }},
  };
  for (const auto& [what, call] : queries) Row(what, "pipe round trip", Measure(call, round_trip, 2000));
}

// The admin log listing against a 16-byte pipe round trip
void AdminLogRows(const std::function<void()>& round_trip) {
  auto set_log = Export<int32_t(int32_t, int32_t, const char*, const char*, const char*, const char*, const char*,
                                const char*, const int32_t*)>("SetQAdminLog");
  auto del_log = Export<int32_t(int32_t, int32_t, const char*, const char*)>("DelQAdminLog");
  auto get_log = Export<int32_t(AdminLogRecord**, int32_t*)>("GetQAdminLog");
  const auto self = static_cast<int32_t>(GetCurrentProcessId());
  AdminLogRecord* records[50];
  int32_t count = 0;
  for (int n : {0, 25, 49}) {
    del_log(self, 0, nullptr, nullptr);
    for (int k = 1; k <= n; ++k) set_log(self, k, "s", "m", "key", "n", "c", "l", nullptr);
    Row(("GetQAdminLog, " + std::to_string(n) + " records of one live process").c_str(), "pipe round trip",
        Measure([&] { get_log(records, &count); }, round_trip, 500));
  }
}

// Writers against one named-mutex wait-and-release pair
void WriterRows() {
  auto set_log = Export<int32_t(int32_t, int32_t, const char*, const char*, const char*, const char*, const char*,
                                const char*, const int32_t*)>("SetQAdminLog");
  auto del_log = Export<int32_t(int32_t, int32_t, const char*, const char*)>("DelQAdminLog");
  const auto self = static_cast<int32_t>(GetCurrentProcessId());
  HANDLE mutex = CreateMutexA(nullptr, FALSE, Unique("mutex").c_str());
  auto lock_pair = [&] {
    WaitForSingleObject(mutex, INFINITE);
    ReleaseMutex(mutex);
  };
  auto add = Export<int32_t(uint32_t, int32_t)>("AddDepend");
  auto del = Export<int32_t(uint32_t, int32_t)>("DelDepend");
  HWND window = CreateWindowExA(0, "STATIC", "bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100, nullptr,
                                nullptr, nullptr, nullptr);
  (void)window;
  for (int protect : {0, 1}) {
    Export<int32_t(int32_t)>("SetDefaultProtect")(protect);
    Row(("AddDepend + DelDepend, DefaultProtect " + std::to_string(protect)).c_str(), "mutex wait+release",
        Measure(
            [&] {
              add(GetCurrentProcessId(), 7);
              del(GetCurrentProcessId(), 7);
            },
            lock_pair, 300));
  }
  // How long the pair holds the main writer lock: the wait of another writer
  // that asks for it at random moments, by its name, on a second thread.
  for (int protect : {0, 1}) {
    Export<int32_t(int32_t)>("SetDefaultProtect")(protect);
    Waiter waiter;
    HANDLE thread = CreateThread(nullptr, 0, WaiterThread, &waiter, 0, nullptr);
    const double until = Now() + 2.0;
    while (Now() < until) {
      add(GetCurrentProcessId(), 7);
      del(GetCurrentProcessId(), 7);
    }
    InterlockedExchange(&waiter.stop, 1);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    std::sort(waiter.waits.begin(), waiter.waits.end());
    std::printf("%-52s median %s, p90 %s over %zu waits\n",
                ("writer's wait behind them, DefaultProtect " + std::to_string(protect)).c_str(),
                Human(waiter.waits[waiter.waits.size() / 2]).c_str(),
                Human(waiter.waits[waiter.waits.size() * 9 / 10]).c_str(), waiter.waits.size());
  }
  auto add_qmv = Export<int32_t(uint32_t)>("AddQMVDepend");
  auto del_qmv = Export<int32_t(uint32_t)>("DelQMVDepend");
  Row("AddQMVDepend + DelQMVDepend", "mutex wait+release",
      Measure(
          [&] {
            add_qmv(0x40000001);
            del_qmv(0x40000001);
          },
          lock_pair, 300));
  auto qmv_insert = Export<int32_t(const char*)>("QMVInsertProtectDocumentName");
  auto qmv_erase = Export<int32_t(const char*)>("QMVEarseProtectDocumentName");
  Row("QMVInsertProtectDocumentName + QMVEarse...", "mutex wait+release",
      Measure(
          [&] {
            qmv_insert("bench.docx");
            qmv_erase("bench.docx");
          },
          lock_pair, 300));
  Row("SetQAdminLog + DelQAdminLog", "mutex wait+release",
      Measure(
          [&] {
            set_log(self, 99, "s", "m", "key", "n", "c", "l", nullptr);
            del_log(self, 99, "key", "c");
          },
          lock_pair, 300));
}

// One evaluation of P_GetProtectFlag(1) per sample (its throttle lets one
// through a second), against `floor` timed just before it.
Figure MeasureEvaluations(const std::function<void()>& floor, int samples) {
  auto flag = Export<int32_t(int32_t)>("P_GetProtectFlag");
  Samples s;
  for (int i = 0; i < samples; ++i) {
    Sleep(1050);  // past the throttle, whatever the tick count's granularity
    const double f = PerCall(floor, 1);
    const double start = Now();
    flag(1);
    s.Add(Now() - start, f);
  }
  return s.Summary();
}

// The sweeps over live registered processes, against the old way of a sweep
// (an open, a zero-time wait and a close per registered process), and right
// after one registered process ended; a writer's wait meanwhile
void SweepRows(IdleProcesses& idle, const std::function<void()>& round_trip) {
  auto add = Export<int32_t(uint32_t, int32_t)>("AddDepend");
  auto add_qmv = Export<int32_t(uint32_t)>("AddQMVDepend");
  auto sweep = Export<int32_t()>("Q_SetProtectFlag");
  const std::function<void()> old_way = [&] { idle.ProbeEach(); };
  for (int live : {0, 64, 254}) {
    idle.GrowTo(static_cast<std::size_t>(live), [&](DWORD pid) {
      add(pid, 1);
      add_qmv(pid);
    });
    const std::string n = std::to_string(live) + " live";
    const bool none = live == 0;
    Row(("Q_SetProtectFlag, " + n).c_str(), none ? "pipe round trip" : "open+wait+close each",
        Measure([&] { sweep(); }, none ? round_trip : old_way, none ? 2000 : 20));
    Row(("P_GetProtectFlag(1) evaluation, " + n).c_str(), none ? "pipe round trip" : "open+wait+close each",
        MeasureEvaluations(none ? round_trip : old_way, 7));
  }
  // One registered process ends; the next sweep of each table finds it.
  for (int round = 0; round < 3; ++round) {
    idle.EndOne();
    const double q_start = Now();
    sweep();
    const double q = Now() - q_start;
    Sleep(1050);  // past the throttle, whatever the tick count's granularity
    const double p_start = Now();
    Export<int32_t(int32_t)>("P_GetProtectFlag")(1);
    const double pq = Now() - p_start;
    const double floor = PerCall(old_way, 1);
    std::printf("%-52s Q_SetProtectFlag %s (%.3fx), P_GetProtectFlag(1) %s (%.3fx) against %s\n",
                ("right after one of " + std::to_string(idle.size() + 1) + " ended").c_str(), Human(q).c_str(),
                q / floor, Human(pq).c_str(), pq / floor, Human(floor).c_str());
    idle.GrowTo(254, [&](DWORD pid) {
      add(pid, 1);
      add_qmv(pid);
    });
  }
  // A SetDomain started at random moments while another process sweeps.
  auto set_domain = Export<int32_t(const char*)>("SetDomain");
  const std::string sweep_event = Unique("sweep");
  HANDLE sweep_stop = CreateEventA(nullptr, TRUE, FALSE, sweep_event.c_str());
  const double alone = PerCall([&] { set_domain("bench.example"); }, 200);
  PROCESS_INFORMATION sweeper = StartSelf("--sweep " + sweep_event);
  Sleep(500);
  std::vector<double> waits;
  for (int i = 0; i < 200; ++i) {
    Sleep(1 + i % 7);
    const double start = Now();
    set_domain("bench.example");
    waits.push_back(Now() - start);
  }
  SetEvent(sweep_stop);
  std::sort(waits.begin(), waits.end());
  std::printf("%-52s median %s, p90 %s (alone %s)\n", "SetDomain while another process sweeps 254",
              Human(waits[waits.size() / 2]).c_str(), Human(waits[waits.size() * 9 / 10]).c_str(),
              Human(alone).c_str());
  WaitForSingleObject(sweeper.hProcess, 5000);
}

// Many hosts asking P_GetProtectFlag(1) of 254 live processes, each
// evaluating once a second: the CPU of Wine's server per second (every probe
// and wait is a request to it), and that of the whole machine, with the
// hosts asking in mode 1 (sweeping) and in mode 0 (counting), each over 6 s.
void HostRows(IdleProcesses& idle) {
  auto add_qmv = Export<int32_t(uint32_t)>("AddQMVDepend");
  idle.GrowTo(254, [](DWORD) {});
  idle.ForEach([&](DWORD pid) { add_qmv(pid); });
  struct HostRun {
    double server;              // Wine's server's CPU seconds per second
    double machine;             // the machine's
    std::vector<double> evals;  // each host's median evaluation
  };
  auto run_hosts = [&](int hosts, int32_t mode) {
    const std::string host_event = Unique(("hosts" + std::to_string(hosts) + "." + std::to_string(mode)).c_str());
    HANDLE host_stop = CreateEventA(nullptr, TRUE, FALSE, host_event.c_str());
    std::vector<PROCESS_INFORMATION> running;
    for (int h = 0; h < hosts; ++h)
      running.push_back(StartSelf("--qmv-host " + host_event + " " + std::to_string(mode)));
    Sleep(1500);  // started and attached
    const double server_start = WineserverSeconds(), busy_start = MachineBusySeconds(), wall_start = Now();
    Sleep(6000);
    const double wall = Now() - wall_start;
    HostRun run{(WineserverSeconds() - server_start) / wall, (MachineBusySeconds() - busy_start) / wall, {}};
    SetEvent(host_stop);
    for (const PROCESS_INFORMATION& p : running) {
      WaitForSingleObject(p.hProcess, 10000);
      DWORD code = 0;
      GetExitCodeProcess(p.hProcess, &code);
      run.evals.push_back(code * 1e-6);
      CloseHandle(p.hProcess);
      CloseHandle(p.hThread);
    }
    CloseHandle(host_stop);
    std::sort(run.evals.begin(), run.evals.end());
    return run;
  };
  for (int hosts : {1, 8, 32}) {
    const HostRun counting = run_hosts(hosts, 0);
    const HostRun sweeping = run_hosts(hosts, 1);
    std::printf(
        "%-52s evaluation median %s (slowest host %s); wineserver %.3f s/s (%.1f s in 30 s), counting %.3f s/s; "
        "machine %.3f s/s, counting %.3f s/s\n",
        ("P_GetProtectFlag(1), 254 live, " + std::to_string(hosts) + " hosts").c_str(),
        Human(sweeping.evals[sweeping.evals.size() / 2]).c_str(), Human(sweeping.evals.back()).c_str(), sweeping.server,
        sweeping.server * 30, counting.server, sweeping.machine, counting.machine);
    std::fflush(stdout);
  }
}

// The image and its load, against a DLL that does nothing with the same
// imports: each sample a fresh process (the library pins itself, so a load
// in this process would only count a reference).
void LoadRows() {
  auto size_of = [](const char* name) -> long long {
    WIN32_FILE_ATTRIBUTE_DATA data;
    return GetFileAttributesExA(name, GetFileExInfoStandard, &data) ? static_cast<long long>(data.nFileSizeLow) : -1;
  };
  std::printf("%-52s %lld bytes (EmptyDll.dll %lld)\n", "image size of Dravolin.dll as built", size_of("Dravolin.dll"),
              size_of("EmptyDll.dll"));
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string file = std::string(temp) + Unique("load") + ".txt";
  auto sample = [&](const char* dll, double times[3]) {
    PROCESS_INFORMATION p = StartSelf(std::string("--load ") + dll + " \"" + file + "\"");
    WaitForSingleObject(p.hProcess, 30000);
    CloseHandle(p.hProcess);
    CloseHandle(p.hThread);
    times[0] = times[1] = times[2] = 0;
    if (FILE* in = std::fopen(file.c_str(), "r")) {
      if (std::fscanf(in, "%lf %lf %lf", &times[0], &times[1], &times[2]) != 3) times[0] = 0;
      std::fclose(in);
    }
  };
  const char* const what[3] = {"LoadLibrary", "first call of each family", "FreeLibrary"};
  std::vector<double> ours[3], empty[3], ratios[3];
  for (int b = 0; b < kBatches; ++b) {
    double d[3], e[3];
    sample("EmptyDll.dll", e);
    sample("Dravolin.dll", d);
    for (int k = 0; k < 3; ++k) {
      ours[k].push_back(d[k]);
      empty[k].push_back(e[k]);
      ratios[k].push_back(e[k] > 0 ? d[k] / e[k] : 0);
    }
  }
  DeleteFileA(file.c_str());
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  for (int k = 0; k < 3; ++k)
    Row(what[k], k == 1 ? "4 calls + 4 open+map" : "the same, empty DLL",
        {median(ours[k]), median(empty[k]), median(ratios[k]), *std::min_element(ratios[k].begin(), ratios[k].end()),
         *std::max_element(ratios[k].begin(), ratios[k].end())});
}

// A fresh start for the rows that register processes: no window scans, empty tables.
void ResetState() {
  Export<int32_t(int32_t)>("SetDefaultProtect")(0);
  Export<void(int32_t, int32_t)>("Q_SetProtect")(1003, 0);
  Export<MainSegment*()>("Q_GetShareData")();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--echo") == 0) return EchoServer(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "--idle") == 0) return Idle(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "--sweep") == 0) return Sweeper(argv[2]);
  if (argc == 4 && std::strcmp(argv[1], "--qmv-host") == 0) return QmvHost(argv[2], std::atoi(argv[3]));
  if (argc == 4 && std::strcmp(argv[1], "--load") == 0) return LoadOnce(argv[2], argv[3]);
  const bool hosts_only = argc == 2 && std::strcmp(argv[1], "--hosts") == 0;
  const bool load_only = argc == 2 && std::strcmp(argv[1], "--loads") == 0;
  const bool cached_only = argc == 2 && std::strcmp(argv[1], "--cached") == 0;
  g_dll = LoadLibraryA("Dravolin.dll");
  if (g_dll == nullptr) return std::printf("Dravolin.dll not found\n"), 2;
  Export<MainSegment*()>("Q_GetShareData")();
  std::printf("Dravolin.dll %d-bit; each ratio: the median over %d batches [lowest .. highest]\n\n",
              static_cast<int>(sizeof(void*) * 8), kBatches);
  std::printf("%-52s %11s %11s  %-22s %9s\n", "row", "export", "floor", "floor is", "ratio");
  if (load_only) return LoadRows(), 0;
  if (cached_only) return CachedFlagRows(), 0;
  IdleProcesses idle;
  if (!hosts_only) {
    CachedFlagRows();
    LoadRows();
    ListTestRows();
    {
      EchoFloor echo;
      QueryRows(echo.RoundTrip());
      AdminLogRows(echo.RoundTrip());
      WriterRows();
      ResetState();
      SweepRows(idle, echo.RoundTrip());
    }
  } else {
    ResetState();
  }
  HostRows(idle);
  return 0;
}
