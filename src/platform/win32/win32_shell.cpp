#include <windows.h>

#include <aclapi.h>
#include <shellapi.h>

#include <atomic>

#include "platform/win32/win32_deadline.h"
#include "platform/win32/win32_handles.h"
#include "platform/win32/win32_platform.h"

namespace dravolin::win32 {
namespace {

// Milliseconds left until deadline (a GetTickCount value), 0 once passed.
// Opens the pipe, waiting for a free instance until the deadline. The
// server may identify the caller but not impersonate it.
UniqueFile OpenPipe(const char* name, DWORD deadline) {
  for (;;) {
    UniqueFile pipe(CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr));
    if (pipe || GetLastError() != ERROR_PIPE_BUSY) return pipe;
    const DWORD left = Remaining(deadline);
    if (left == 0 || !WaitNamedPipeA(name, left)) return UniqueFile();
  }
}

// The server's token owns the pipe: SYSTEM, the administrators, or this
// caller's own user (as its user, or as the default owner its own new
// objects get; Wine gives every object that owner).
bool OwnerIsTrusted(HANDLE pipe) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(pipe, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                      &descriptor) != ERROR_SUCCESS)
    return false;
  const UniqueLocal owned(descriptor);
  if (owner == nullptr) return false;
  if (IsWellKnownSid(owner, WinLocalSystemSid) || IsWellKnownSid(owner, WinBuiltinAdministratorsSid)) return true;
  HANDLE raw_token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw_token)) return false;
  const UniqueHandle token(raw_token);
  union {
    TOKEN_USER user;
    TOKEN_OWNER default_owner;
    BYTE bytes[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
  } info{};
  DWORD size = 0;
  if (GetTokenInformation(token.get(), TokenUser, &info, sizeof info, &size) && EqualSid(owner, info.user.User.Sid))
    return true;
  return GetTokenInformation(token.get(), TokenOwner, &info, sizeof info, &size) &&
         EqualSid(owner, info.default_owner.Owner);
}

// Where the server's process can be opened, its executable must be approved.
bool ImageIsApproved(HANDLE pipe, ShellOs::ServerCheck accept, void* context) {
  ULONG server = 0;
  if (!GetNamedPipeServerProcessId(pipe, &server)) return false;
  const UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, server));
  if (!process) return true;  // a service of another account: its owner vouches for it
  char image[MAX_PATH];
  DWORD length = MAX_PATH;
  char long_image[MAX_PATH];
  const DWORD n =
      QueryFullProcessImageNameA(process.get(), 0, image, &length) ? GetLongPathNameA(image, long_image, MAX_PATH) : 0;
  return n != 0 && n < MAX_PATH && accept(long_image, context);
}

// Finishes one overlapped read or write by the deadline; cancels it after.
bool Finish(HANDLE pipe, OVERLAPPED& io, BOOL started, DWORD deadline, DWORD* bytes) {
  if (!started && GetLastError() != ERROR_IO_PENDING) return false;
  if (WaitForSingleObject(io.hEvent, Remaining(deadline)) != WAIT_OBJECT_0) {
    CancelIo(pipe);
    GetOverlappedResult(pipe, &io, bytes, TRUE);
    return false;
  }
  return GetOverlappedResult(pipe, &io, bytes, FALSE) != FALSE;
}

}  // namespace

bool Shell::TransactPipe(const char* name, const void* request, std::uint32_t request_size, void* reply,
                         std::uint32_t reply_size, std::uint32_t wait_ms, ServerCheck accept, void* context) {
  const UniqueFile pipe = OpenPipe(name, GetTickCount() + wait_ms);
  if (!pipe) return false;
  DWORD mode = PIPE_READMODE_MESSAGE;
  if (!SetNamedPipeHandleState(pipe.get(), &mode, nullptr, nullptr)) return false;
  // Whoever first creates a pipe of this name would otherwise get the
  // request and choose the answer.
  if (!OwnerIsTrusted(pipe.get()) || !ImageIsApproved(pipe.get(), accept, context)) return false;

  const UniqueHandle event(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  if (!event) return false;
  const DWORD deadline = GetTickCount() + wait_ms;
  OVERLAPPED io{};
  io.hEvent = event.get();
  DWORD bytes = 0;
  if (!Finish(pipe.get(), io, WriteFile(pipe.get(), request, request_size, nullptr, &io), deadline, &bytes) ||
      bytes != request_size)
    return false;
  io = OVERLAPPED{};
  io.hEvent = event.get();
  ResetEvent(event.get());
  // A reply longer than the buffer fails, as it fails CallNamedPipe.
  return Finish(pipe.get(), io, ReadFile(pipe.get(), reply, reply_size, nullptr, &io), deadline, &bytes);
}

namespace {

using ShellExecuteExFn = BOOL(WINAPI*)(SHELLEXECUTEINFOA*);

// SHELL32 (with what it pulls in) is mapped only when a process first
// launches, and then kept for the rest of the process.
ShellExecuteExFn ShellExecuteEx() {
  static std::atomic<ShellExecuteExFn> resolved{nullptr};
  ShellExecuteExFn fn = resolved.load(std::memory_order_acquire);
  if (fn != nullptr) return fn;
  if (HMODULE shell = LoadLibraryA("shell32.dll")) {
    fn = reinterpret_cast<ShellExecuteExFn>(reinterpret_cast<void*>(GetProcAddress(shell, "ShellExecuteExA")));
    resolved.store(fn, std::memory_order_release);
  }
  return fn;
}

}  // namespace

// A busy pipe still exists: only "no such pipe" means none.
bool Shell::PipeExists(const char* name) { return WaitNamedPipeA(name, 1) || GetLastError() != ERROR_FILE_NOT_FOUND; }

bool Shell::RunElevatedAndWait(const char* file, const char* parameters) {
  const ShellExecuteExFn shell_execute = ShellExecuteEx();
  if (shell_execute == nullptr) return false;
  SHELLEXECUTEINFOA info{};
  info.cbSize = sizeof(info);  // 60 bytes in a 32-bit process, 112 in a 64-bit one
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = "runas";
  info.lpFile = file;
  info.lpParameters = parameters;
  info.nShow = SW_SHOWNORMAL;
  shell_execute(&info);
  const UniqueHandle process(info.hProcess);
  if (!process) return false;
  WaitForSingleObject(process.get(), INFINITE);
  return true;
}

}  // namespace dravolin::win32
