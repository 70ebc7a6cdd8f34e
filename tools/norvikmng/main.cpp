// NorvikMng.exe: the reference manager service behind the manager's pipe.
//
//   NorvikMng.exe 0       make sure a serving instance runs and is ready, then end
//                         (the library starts it so, elevated, and waits for it)
//   NorvikMng.exe serve   the serving instance
//   NorvikMng.exe stop    end the serving instance
//   NorvikMng.exe stats   print the counters
//
// The serving instance answers each 1,824-byte request in the same layout
// and carries out only the persisted option's value (manager_service.h has
// the status codes). Every exchange is bounded: a client that sends nothing,
// or never reads its answer, loses its instance after kExchangeMs. It stops
// when its stop event is set; that event has the default security of the
// service's own token, so only the same user or an administrator can stop it.
#include <windows.h>

#include <sddl.h>

#include <cstdio>
#include <cstring>

#include "dravolin/names.h"
#include "manager/manager_service.h"
#include "manager_stats.h"
#include "platform/win32/win32_deadline.h"
#include "platform/win32/win32_handles.h"
#include "platform/win32/win32_platform.h"

namespace {

using dravolin::win32::UniqueFile;
using dravolin::win32::UniqueHandle;
using dravolin::win32::UniqueLocal;
using dravolin::win32::UniqueMappedView;
using norvik::ManagerStats;

constexpr DWORD kMessageBytes = sizeof(ManagerRequest);
// Instances served at once. An idle client holds one for at most
// kExchangeMs, so a flood of them delays a request by about that much.
constexpr int kInstances = 16;
// A request arrives in one message right after the connection, and the
// answer is read at once: a second is hundreds of times what either takes.
constexpr DWORD kExchangeMs = 1000;
constexpr DWORD kReadyTimeoutMs = 10000;  // a fresh instance makes its pipe within milliseconds

// Callers need to connect, read and write; nobody but the service may
// create instances (that right, FILE_CREATE_PIPE_INSTANCE, is left out of
// the 0x12019B mask). Low-integrity callers may write (the label).
constexpr char kPipeSecurity[] = "D:(A;;GA;;;SY)(A;;GA;;;BA)(A;;GA;;;OW)(A;;0x12019B;;;WD)S:(ML;;NW;;;LW)";

struct Stats {
  UniqueHandle mapping;
  UniqueMappedView view;
  ManagerStats* get() const { return static_cast<ManagerStats*>(view.get()); }
};

Stats OpenStats(DWORD access) {
  Stats s;
  s.mapping = UniqueHandle(access == FILE_MAP_READ ? OpenFileMappingA(FILE_MAP_READ, FALSE, norvik::kStatsName)
                                                   : CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
                                                                        0, sizeof(ManagerStats), norvik::kStatsName));
  if (s.mapping) s.view = UniqueMappedView(MapViewOfFile(s.mapping.get(), access, 0, 0, sizeof(ManagerStats)));
  return s;
}

void Count(volatile LONG* counter) { InterlockedIncrement(counter); }
volatile LONG* Counter(std::int32_t& field) { return reinterpret_cast<volatile LONG*>(&field); }

bool PipeExists() { return dravolin::win32::Shell().PipeExists(DRAVOLIN_MANAGER_PIPE_NAME); }

struct Server {
  SECURITY_ATTRIBUTES security{};
  ManagerStats* stats = nullptr;
  HANDLE stop = nullptr;
  dravolin::win32::Registry registry;
};

// Starts an overlapped operation's wait: true once it has completed (with
// or without error), false when it is still pending after ms or the server
// stops, in which case it is cancelled.
bool Completed(HANDLE pipe, OVERLAPPED& io, BOOL started, DWORD ms, HANDLE stop) {
  if (started || GetLastError() != ERROR_IO_PENDING) return true;
  const HANDLE events[] = {io.hEvent, stop};
  if (WaitForMultipleObjects(2, events, FALSE, ms) == WAIT_OBJECT_0) return true;
  CancelIo(pipe);
  DWORD ignored = 0;
  GetOverlappedResult(pipe, &io, &ignored, TRUE);
  return false;
}

// One overlapped operation, bounded: the bytes it moved, or false.
template <typename Start>
bool Run(const Server& server, HANDLE pipe, OVERLAPPED& io, DWORD ms, DWORD* bytes, Start start) {
  ResetEvent(io.hEvent);
  if (!Completed(pipe, io, start(), ms, server.stop)) return false;
  *bytes = 0;
  return GetOverlappedResult(pipe, &io, bytes, FALSE) != FALSE;
}

// Reads one message within the exchange's time; a message larger than the
// buffer is drained and reported with its true size.
bool ReadMessage(const Server& server, HANDLE pipe, OVERLAPPED& io, unsigned char* buffer, DWORD* size) {
  *size = 0;
  const DWORD deadline = GetTickCount() + kExchangeMs;
  for (;;) {
    DWORD read = 0;
    const bool whole = Run(server, pipe, io, dravolin::win32::Remaining(deadline), &read,
                           [&] { return ReadFile(pipe, buffer, kMessageBytes, nullptr, &io); });
    *size += read;
    if (whole) return true;
    if (GetLastError() != ERROR_MORE_DATA || dravolin::win32::Remaining(deadline) == 0) return false;
  }
}

void ServeOne(Server& server, HANDLE pipe, OVERLAPPED& io) {
  unsigned char request[kMessageBytes];
  DWORD size = 0;
  if (!ReadMessage(server, pipe, io, request, &size)) return;  // silent, too slow, or gone
  ManagerRequest reply;
  dravolin::HandleManagerRequest(server.registry, request, size, reply);
  if (size == kMessageBytes) std::memcpy(&server.stats->last_request, request, kMessageBytes);
  const bool refused = reply.Status == dravolin::kManagerMalformed || reply.Status == dravolin::kManagerRefused;
  Count(Counter(refused ? server.stats->refused : server.stats->served));
  DWORD bytes = 0;
  if (!Run(server, pipe, io, kExchangeMs, &bytes, [&] { return WriteFile(pipe, &reply, sizeof reply, nullptr, &io); }))
    return;
  // Disconnecting would discard an answer not yet read: wait, within the
  // time, for the client to close its end after reading.
  unsigned char drain[16];
  Run(server, pipe, io, kExchangeMs, &bytes, [&] { return ReadFile(pipe, drain, sizeof drain, nullptr, &io); });
}

struct Worker {
  Server* server;
  UniqueFile pipe;
};

DWORD WINAPI ServeThread(LPVOID param) {
  auto* worker = static_cast<Worker*>(param);
  Server& server = *worker->server;
  HANDLE pipe = worker->pipe.get();
  const UniqueHandle event(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  while (WaitForSingleObject(server.stop, 0) == WAIT_TIMEOUT) {
    OVERLAPPED io{};
    io.hEvent = event.get();
    ResetEvent(io.hEvent);
    const BOOL started = ConnectNamedPipe(pipe, &io);
    const bool connected =
        (!started && GetLastError() == ERROR_PIPE_CONNECTED) ||
        (Completed(pipe, io, started, INFINITE, server.stop) && WaitForSingleObject(server.stop, 0) == WAIT_TIMEOUT);
    if (connected) ServeOne(server, pipe, io);
    DisconnectNamedPipe(pipe);  // also after a client that left mid-request
  }
  return 0;
}

UniqueFile NewPipeInstance(SECURITY_ATTRIBUTES* security, bool first) {
  const DWORD open_mode = PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0);
  return UniqueFile(CreateNamedPipeA(DRAVOLIN_MANAGER_PIPE_NAME, open_mode,
                                     PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                     PIPE_UNLIMITED_INSTANCES, kMessageBytes, kMessageBytes, 0, security));
}

int RunServer() {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(kPipeSecurity, SDDL_REVISION_1, &descriptor, nullptr))
    return 3;
  const UniqueLocal owned_descriptor(descriptor);
  const Stats stats = OpenStats(FILE_MAP_ALL_ACCESS);
  if (stats.get() == nullptr) return 3;
  const UniqueHandle stop(CreateEventA(nullptr, TRUE, FALSE, norvik::kStopEventName));
  if (!stop) return 3;
  ResetEvent(stop.get());  // a stop left set for an earlier instance is not for us

  Server server;
  server.security = {sizeof server.security, descriptor, FALSE};
  server.stats = stats.get();
  server.stop = stop.get();

  // The first instance proves that nobody else serves this name.
  static Worker workers[kInstances];
  UniqueHandle threads[kInstances];
  for (int i = 0; i < kInstances; ++i) {
    workers[i] = {&server, NewPipeInstance(&server.security, i == 0)};
    if (!workers[i].pipe) {
      if (i == 0) return 4;
      continue;
    }
    threads[i] = UniqueHandle(CreateThread(nullptr, 0, ServeThread, &workers[i], 0, nullptr));
  }
  WaitForSingleObject(stop.get(), INFINITE);
  for (const UniqueHandle& t : threads)
    if (t) WaitForSingleObject(t.get(), kExchangeMs * 3);
  return 0;
}

// Started as the library starts it: make sure a server runs, then end.
int EnsureServing() {
  const Stats stats = OpenStats(FILE_MAP_ALL_ACCESS);
  if (stats.get() != nullptr) Count(Counter(stats.get()->launches));
  if (PipeExists()) return 0;
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  if (n == 0 || n >= sizeof path) return 2;
  char command[MAX_PATH + 16];
  std::snprintf(command, sizeof command, "\"%s\" serve", path);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP, nullptr,
                      nullptr, &si, &pi))
    return 2;
  const UniqueHandle thread(pi.hThread);
  const UniqueHandle process(pi.hProcess);
  for (DWORD waited = 0; waited < kReadyTimeoutMs; waited += 20) {
    if (PipeExists()) return 0;
    if (WaitForSingleObject(process.get(), 20) == WAIT_OBJECT_0) break;  // the server gave up
  }
  return 2;
}

int Stop() {
  const UniqueHandle stop(OpenEventA(EVENT_MODIFY_STATE, FALSE, norvik::kStopEventName));
  if (!stop) return 1;
  SetEvent(stop.get());
  return 0;
}

int PrintStats() {
  const Stats stats = OpenStats(FILE_MAP_READ);
  if (stats.get() == nullptr) return std::printf("no manager is running\n"), 1;
  const ManagerStats& s = *stats.get();
  std::printf("served %ld, refused %ld, launches %ld, pipe %s\n", static_cast<long>(s.served),
              static_cast<long>(s.refused), static_cast<long>(s.launches), PipeExists() ? "present" : "absent");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* mode = argc > 1 ? argv[1] : "";
  if (std::strcmp(mode, "0") == 0) return EnsureServing();
  if (std::strcmp(mode, "serve") == 0) return RunServer();
  if (std::strcmp(mode, "stop") == 0) return Stop();
  if (std::strcmp(mode, "stats") == 0) return PrintStats();
  std::fprintf(stderr, "usage: NorvikMng.exe 0 | serve | stop | stats\n");
  return 2;
}
