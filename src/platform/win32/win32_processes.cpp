#include <windows.h>

#include "platform/win32/win32_handles.h"
#include "platform/win32/win32_platform.h"

namespace dravolin::win32 {
namespace {
// Any function of this module: its address names the module.
void ModuleAnchor() {}
}  // namespace

// The handle count that some systems offer is not used: Wine reports 0 for
// live processes. A zero-time wait on the process tells whether it exited.
ProcessProbe Processes::ProbeProcess(std::uint32_t pid) {
  const UniqueHandle process(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  // Windows gives ERROR_INVALID_PARAMETER for an id that no process has; any other error counts as
  // denied access, so an unclear failure does not report the process as gone.
  if (!process)
    return GetLastError() == ERROR_INVALID_PARAMETER ? ProcessProbe::kNoSuchProcess : ProcessProbe::kAccessDenied;
  const DWORD wait = WaitForSingleObject(process.get(), 0);
  if (wait == WAIT_OBJECT_0) return ProcessProbe::kExited;
  // If the wait itself fails, the exit code decides; a process that exited with 259, the value of
  // STILL_ACTIVE, is then taken as running.
  if (wait == WAIT_FAILED) {
    DWORD code = 0;
    if (GetExitCodeProcess(process.get(), &code) && code != STILL_ACTIVE) return ProcessProbe::kExited;
  }
  return ProcessProbe::kRunning;
}

// The access that ProbeProcess asks for: waiting, and telling its id.
OsHandle Processes::OpenProcessToWatch(std::uint32_t pid, ProcessProbe* why) {
  HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (process == nullptr) {
    *why = GetLastError() == ERROR_INVALID_PARAMETER ? ProcessProbe::kNoSuchProcess : ProcessProbe::kAccessDenied;
    return 0;
  }
  return reinterpret_cast<OsHandle>(process);
}

OsHandle Processes::DuplicateWatch(OsHandle handle) {
  HANDLE self = GetCurrentProcess(), copy = nullptr;
  if (!DuplicateHandle(self, reinterpret_cast<HANDLE>(handle), self, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) return 0;
  return reinterpret_cast<OsHandle>(copy);
}

// GetProcessId answers 0 for a handle of another type.
bool Processes::StillNames(OsHandle handle, std::uint32_t pid) {
  return pid != 0 && GetProcessId(reinterpret_cast<HANDLE>(handle)) == pid;
}

int Processes::EndedAmong(const OsHandle* handles, int count) {
  static_assert(kMaxWatchedAtOnce == MAXIMUM_WAIT_OBJECTS);
  HANDLE batch[MAXIMUM_WAIT_OBJECTS];
  for (int i = 0; i < count; ++i) batch[i] = reinterpret_cast<HANDLE>(handles[i]);
  const DWORD wait = WaitForMultipleObjects(static_cast<DWORD>(count), batch, FALSE, 0);
  // The wait gives the lowest signalled index: with 3 handles of which the last two have ended it
  // returns WAIT_OBJECT_0 + 1, and the result is 1.
  if (wait < WAIT_OBJECT_0 + static_cast<DWORD>(count)) return static_cast<int>(wait - WAIT_OBJECT_0);
  return wait == WAIT_TIMEOUT ? kNoneEnded : kWaitFailed;
}

bool Processes::AllEnded(const OsHandle* handles, int count) {
  HANDLE batch[MAXIMUM_WAIT_OBJECTS];
  for (int i = 0; i < count; ++i) batch[i] = reinterpret_cast<HANDLE>(handles[i]);
  const DWORD wait = WaitForMultipleObjects(static_cast<DWORD>(count), batch, TRUE, 0);
  return wait < WAIT_OBJECT_0 + static_cast<DWORD>(count);
}

void Processes::CloseWatch(OsHandle handle) { CloseHandle(reinterpret_cast<HANDLE>(handle)); }

PathLookup Processes::ModulePath(Module module, char* buffer, std::size_t capacity) {
  // Stays null for a module other than kLibrary, and a null handle names the program's own
  // executable.
  HMODULE handle = nullptr;
  if (module == Module::kLibrary) {
    handle = static_cast<HMODULE>(library_module_);
    if (handle == nullptr &&
        !GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(&ModuleAnchor), &handle)) {
      buffer[0] = '\0';
      return PathLookup::kNone;
    }
  }
  const DWORD n = GetModuleFileNameA(handle, buffer, static_cast<DWORD>(capacity));
  if (n == 0) {
    buffer[0] = '\0';
    return PathLookup::kNone;
  }
  if (n >= capacity) {  // the system cut it to the buffer (older systems leave it unterminated)
    buffer[capacity - 1] = '\0';
    return PathLookup::kCut;
  }
  return PathLookup::kWhole;
}

PathLookup Processes::ProcessImagePath(std::uint32_t pid, char* buffer, std::size_t capacity) {
  buffer[0] = '\0';
  const UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!process) return PathLookup::kNone;
  DWORD length = static_cast<DWORD>(capacity);
  if (!QueryFullProcessImageNameA(process.get(), 0, buffer, &length)) {
    buffer[0] = '\0';
    return PathLookup::kNone;
  }
  return PathLookup::kWhole;
}

}  // namespace dravolin::win32
