#include "processes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bench.h"
#include "dravolin/dravolin.h"

namespace bench {

std::string Unique(const char* what) {
  return std::string("dll_bench.") + what + "." + std::to_string(GetCurrentProcessId());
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

int Idle(const char* event) {
  HANDLE e = CreateEventA(nullptr, TRUE, FALSE, event);
  WaitForSingleObject(e, INFINITE);
  return 0;
}

int Sweeper(const char* dll, const char* event) {
  const Dll library("sweeper", dll);
  auto sweep = library.Get<int32_t()>("Q_SetProtectFlag");
  HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, event);
  while (WaitForSingleObject(stop, 0) == WAIT_TIMEOUT) sweep();
  return 0;
}

// A host that asks whether document protection is on, as a watched process
// does, once a second, each call past the one-second throttle: every call is
// an evaluation. Exits with its median evaluation in microseconds.
int QmvHost(const char* dll, const char* event, int mode) {
  const Dll library("host", dll);
  auto flag = library.Get<int32_t(int32_t)>("P_GetProtectFlag");
  HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, event);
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

// One load of a DLL in a fresh process: LoadLibrary, a first call of each
// section's family (for the empty DLL, four calls of its one function, each
// with an open and a map of one section), and FreeLibrary; the three times,
// in seconds, into `file`.
int LoadOnce(const char* dll, const char* file) {
  const double start = Now();
  HMODULE module = LoadLibraryA(dll);
  const double loaded = Now();
  if (module == nullptr) return 1;
  auto get = [&](const char* name) { return reinterpret_cast<void*>(GetProcAddress(module, name)); };
  if (void* empty_call = get("EmptyCall")) {
    // The floor of the first calls: the system's part of attaching, an open
    // and a map of each of the four sections by name.
    for (const char* name : {DRAVOLIN_MAIN_SECTION_NAME, DRAVOLIN_EXCEPT_SECTION_NAME, DRAVOLIN_QMV_SECTION_NAME,
                             DRAVOLIN_ADMINLOG_SECTION_NAME}) {
      reinterpret_cast<int (*)()>(empty_call)();
      HANDLE mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name);
      if (mapping != nullptr && MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0) == nullptr) return 1;
    }
  } else {
    reinterpret_cast<int32_t (*)()>(get("Q_GetPiece"))();
    reinterpret_cast<int32_t (*)(const char*)>(get("IsInjectExceptProcess"))("");
    reinterpret_cast<int32_t (*)(const char*)>(get("QMVIsDocumentName"))("");
    AdminLogRecord* records[DRAVOLIN_ADMINLOG_RECORDS];
    int32_t count = 0;
    reinterpret_cast<int32_t (*)(AdminLogRecord**, int32_t*)>(get("GetQAdminLog"))(records, &count);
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

EchoFloor::EchoFloor() {
  const std::string name = "\\\\.\\pipe\\" + Unique("echo");
  echo_ = StartSelf("--echo " + name);
  for (int i = 0; i < 200 && pipe_ == INVALID_HANDLE_VALUE; ++i) {
    pipe_ = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (pipe_ == INVALID_HANDLE_VALUE) Sleep(10);
  }
  DWORD mode = PIPE_READMODE_MESSAGE;
  SetNamedPipeHandleState(pipe_, &mode, nullptr, nullptr);
}

EchoFloor::~EchoFloor() {
  CloseHandle(pipe_);
  WaitForSingleObject(echo_.hProcess, 5000);
}

IdleProcesses::IdleProcesses() : stop_(CreateEventA(nullptr, TRUE, FALSE, Unique("idle").c_str())) {}

IdleProcesses::~IdleProcesses() {
  SetEvent(stop_);
  for (const PROCESS_INFORMATION& p : processes_) WaitForSingleObject(p.hProcess, 5000);
  CloseHandle(stop_);
}

PROCESS_INFORMATION IdleProcesses::Start() const { return StartSelf("--idle " + Unique("idle")); }

void IdleProcesses::EndOne() {
  const PROCESS_INFORMATION p = processes_.back();
  processes_.pop_back();
  pids_.pop_back();
  TerminateProcess(p.hProcess, 0);
  WaitForSingleObject(p.hProcess, 5000);
  CloseHandle(p.hProcess);
  CloseHandle(p.hThread);
}

// The host system's /proc/stat (through Wine's Z: drive), whose first line
// counts every core in 1/100 s; the system's own figure where that cannot be
// read.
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

namespace {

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

}  // namespace

// Wine's server's /proc/PID/stat, the process found by its name.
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

}  // namespace bench
