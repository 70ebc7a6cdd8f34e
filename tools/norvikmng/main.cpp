// NorvikMng.exe: the reference manager service behind "\\.\pipe\NorvikManage".
//
//   NorvikMng.exe 0       make sure a serving instance runs and is ready, then end
//                         (the library starts it so, elevated, and waits for it)
//   NorvikMng.exe serve   the serving instance
//   NorvikMng.exe stop    end the serving instance
//   NorvikMng.exe stats   print the counters
//
// The serving instance answers each 1,824-byte request in the same layout
// and carries out only the persisted option's value (see manager_service.h
// for the status codes). It stops when its stop event is set; that event has
// the default security of the service's own token, so only the same user or
// an administrator can stop it.
#include <windows.h>
#include <sddl.h>

#include <cstdio>
#include <cstring>

#include "manager/manager_command.h"
#include "manager/manager_service.h"
#include "manager_stats.h"
#include "platform/win32/win32_os.h"

namespace {

using dravolin::kManagerPipeName;
using norvik::ManagerStats;

constexpr DWORD kMessageBytes = sizeof(ManagerRequest);
constexpr int kServingThreads = 4;     // concurrent clients served at once; more wait for an instance
constexpr DWORD kReadyTimeoutMs = 10000;  // a fresh instance makes its pipe within milliseconds

// Callers need to connect, read and write; nobody but the service may
// create instances (that right, FILE_CREATE_PIPE_INSTANCE, is left out of
// the 0x12019B mask). Low-integrity callers may write (the label).
constexpr char kPipeSecurity[] = "D:(A;;GA;;;SY)(A;;GA;;;BA)(A;;GA;;;OW)(A;;0x12019B;;;WD)S:(ML;;NW;;;LW)";

ManagerStats* OpenStats(HANDLE* mapping) {
  *mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(ManagerStats),
                                norvik::kStatsName);
  if (*mapping == nullptr) return nullptr;
  return static_cast<ManagerStats*>(MapViewOfFile(*mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(ManagerStats)));
}

bool PipeExists() {
  return WaitNamedPipeA(kManagerPipeName, 1) || GetLastError() != ERROR_FILE_NOT_FOUND;
}

HANDLE NewPipeInstance(SECURITY_ATTRIBUTES* security, bool first) {
  const DWORD open_mode = PIPE_ACCESS_DUPLEX | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0);
  return CreateNamedPipeA(kManagerPipeName, open_mode,
                          PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                          PIPE_UNLIMITED_INSTANCES, kMessageBytes, kMessageBytes, 0, security);
}

struct Server {
  SECURITY_ATTRIBUTES security{};
  ManagerStats* stats = nullptr;
  dravolin::Win32Os os;
};

// Reads one message; false when the client went away. A message larger than
// the buffer is drained and reported with its true size.
bool ReadMessage(HANDLE pipe, unsigned char* buffer, DWORD capacity, DWORD* size) {
  DWORD read = 0;
  *size = 0;
  for (;;) {
    const BOOL ok = ReadFile(pipe, buffer, capacity, &read, nullptr);
    *size += read;
    if (ok) return true;
    if (GetLastError() != ERROR_MORE_DATA) return false;
  }
}

void Serve(Server& server, HANDLE pipe) {
  for (;;) {
    if (ConnectNamedPipe(pipe, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED) {
      unsigned char request[kMessageBytes];
      DWORD size = 0;
      if (ReadMessage(pipe, request, sizeof request, &size)) {
        ManagerRequest reply;
        dravolin::HandleManagerRequest(server.os, request, size, reply);
        if (size == kMessageBytes) std::memcpy(&server.stats->last_request, request, kMessageBytes);
        const bool refused =
            reply.Status == dravolin::kManagerMalformed || reply.Status == dravolin::kManagerRefused;
        InterlockedIncrement(reinterpret_cast<volatile LONG*>(refused ? &server.stats->refused : &server.stats->served));
        DWORD written = 0;
        WriteFile(pipe, &reply, sizeof reply, &written, nullptr);
        FlushFileBuffers(pipe);
      }
    }
    DisconnectNamedPipe(pipe);  // also after a client that left mid-request
  }
}

struct Worker {
  Server* server;
  HANDLE pipe;
};

DWORD WINAPI ServeThread(LPVOID param) {
  auto* worker = static_cast<Worker*>(param);
  Serve(*worker->server, worker->pipe);
  return 0;
}

int RunServer() {
  Server server;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(kPipeSecurity, SDDL_REVISION_1, &descriptor, nullptr))
    return 3;
  server.security = {sizeof server.security, descriptor, FALSE};
  HANDLE stats_mapping = nullptr;
  server.stats = OpenStats(&stats_mapping);
  if (server.stats == nullptr) return 3;
  HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, norvik::kStopEventName);
  ResetEvent(stop);  // a stop left set for an earlier instance is not for us

  // The first instance proves that nobody else serves this name.
  Worker workers[kServingThreads];
  for (int i = 0; i < kServingThreads; ++i) {
    workers[i] = {&server, NewPipeInstance(&server.security, i == 0)};
    if (workers[i].pipe == INVALID_HANDLE_VALUE) {
      if (i == 0) return 4;
      continue;
    }
    CloseHandle(CreateThread(nullptr, 0, ServeThread, &workers[i], 0, nullptr));
  }
  WaitForSingleObject(stop, INFINITE);
  return 0;
}

// Started as the library starts it: make sure a server runs, then end.
int EnsureServing() {
  HANDLE stats_mapping = nullptr;
  if (ManagerStats* stats = OpenStats(&stats_mapping)) InterlockedIncrement(reinterpret_cast<volatile LONG*>(&stats->launches));
  if (PipeExists()) return 0;
  char path[MAX_PATH];
  if (GetModuleFileNameA(nullptr, path, sizeof path) == 0) return 2;
  char command[MAX_PATH + 16];
  std::snprintf(command, sizeof command, "\"%s\" serve", path);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP,
                      nullptr, nullptr, &si, &pi))
    return 2;
  CloseHandle(pi.hThread);
  for (DWORD waited = 0; waited < kReadyTimeoutMs; waited += 20) {
    if (PipeExists()) {
      CloseHandle(pi.hProcess);
      return 0;
    }
    if (WaitForSingleObject(pi.hProcess, 20) == WAIT_OBJECT_0) break;  // the server gave up
  }
  CloseHandle(pi.hProcess);
  return 2;
}

int Stop() {
  HANDLE stop = OpenEventA(EVENT_MODIFY_STATE, FALSE, norvik::kStopEventName);
  if (stop == nullptr) return 1;
  SetEvent(stop);
  CloseHandle(stop);
  return 0;
}

int PrintStats() {
  HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, norvik::kStatsName);
  if (mapping == nullptr) return std::printf("no manager is running\n"), 1;
  auto* stats = static_cast<const ManagerStats*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, sizeof(ManagerStats)));
  std::printf("served %d, refused %d, launches %d, pipe %s\n", stats->served, stats->refused, stats->launches,
              PipeExists() ? "present" : "absent");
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
