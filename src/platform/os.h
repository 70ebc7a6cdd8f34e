// The one seam between the library's logic and the operating system.
//
// Every system call the library makes goes through an Os. The DLL holds one
// Win32Os; host tests hold several simulated processes over one simulated
// kernel. Types here are plain integers so that the logic never sees
// <windows.h>.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dravolin {

using OsHandle = std::uintptr_t;  // kernel object handle; 0 is "none"
using RegKey = std::uintptr_t;    // registry key handle; 0 is "none"
using WindowHandle = std::uint32_t;  // HWND; the sections store it in 32 bits

enum class LockWait { kAcquired, kAbandoned, kTimedOut, kFailed };
enum class Liveness { kAlive, kGone };

// Predefined registry roots, in the order the root names are matched.
enum class RegRoot { kClassesRoot, kCurrentUser, kLocalMachine, kUsers,
                     kPerformanceData, kCurrentConfig, kDynData };

class Os {
 public:
  virtual ~Os() = default;

  // ---- Named sections (paging-file backed, low-integrity security) ----
  virtual OsHandle OpenSection(const char* name) = 0;
  // Creates the section or opens the one that exists; *existed says which.
  virtual OsHandle CreateSection(const char* name, std::uint32_t size, bool* existed) = 0;
  virtual void* MapSection(OsHandle section, std::uint32_t size) = 0;
  virtual bool UnmapSection(void* base) = 0;
  virtual void CloseHandle(OsHandle handle) = 0;

  // ---- Named mutexes, with the same security as the sections ----
  virtual OsHandle CreateNamedMutex(const char* name) = 0;
  virtual LockWait WaitMutex(OsHandle mutex, std::uint32_t timeout_ms) = 0;
  virtual void ReleaseMutex(OsHandle mutex) = 0;

  // ---- Processes, time, modules ----
  virtual Liveness ProbeProcess(std::uint32_t pid) = 0;
  virtual std::uint32_t TickCount() = 0;
  // Full path of the host executable (own == false) or of this library.
  virtual bool ModulePath(bool library, char* buffer, std::size_t capacity) = 0;

  // ---- National-language support, ANSI code page of the process ----
  virtual void LowerAnsi(char* text, std::size_t length) = 0;
  virtual bool IsLeadByte(std::uint8_t byte) = 0;

  // ---- Windows ----
  using WindowVisitor = bool (*)(WindowHandle window, void* context);
  virtual void EnumTopLevelWindows(WindowVisitor visit, void* context) = 0;
  virtual std::uint32_t WindowProcessId(WindowHandle window) = 0;  // 0 when none
  virtual bool IsWindow(WindowHandle window) = 0;
  virtual bool IsWindowVisible(WindowHandle window) = 0;
  virtual WindowHandle ParentWindow(WindowHandle window) = 0;

  // ---- Registry; results are Win32 error codes, 0 for success ----
  virtual RegKey RootKey(RegRoot root) = 0;
  virtual long OpenRegKey(RegKey root, const char* path, std::uint32_t access, RegKey* key) = 0;
  virtual long CreateRegKey(RegKey root, const char* path, RegKey* key) = 0;
  virtual long SetRegValue(RegKey key, const char* name, std::uint32_t type,
                           const void* data, std::uint32_t size) = 0;
  virtual long QueryRegValue(RegKey key, const char* name, void* data, std::uint32_t* size) = 0;
  virtual void CloseRegKey(RegKey key) = 0;

  // ---- Pipes, shell, files, system ----
  // One message exchange, as CallNamedPipe makes it, but only with a server
  // whose executable's full path accept() approves.
  using ServerCheck = bool (*)(const char* server_image, void* context);
  virtual bool TransactPipe(const char* name, const void* request, std::uint32_t request_size,
                            void* reply, std::uint32_t reply_size, std::uint32_t timeout_ms,
                            ServerCheck accept, void* context) = 0;
  // The long form of a path (no 8.3 names); false when it cannot be had.
  virtual bool LongPath(const char* path, char* buffer, std::size_t capacity) = 0;
  // Starts file elevated ("runas"); the process handle, or 0.
  virtual OsHandle ShellExecuteElevated(const char* file, const char* parameters) = 0;
  virtual void WaitForProcessEnd(OsHandle process) = 0;
  virtual bool FileExists(const char* path) = 0;  // file or directory
  virtual bool SystemDirectory(char* buffer, std::size_t capacity) = 0;
  // Empty optional semantics: false when the call is not available.
  virtual bool SystemWow64Directory(char* buffer, std::size_t capacity) = 0;
  virtual std::uint16_t NativeProcessorArchitecture() = 0;

  // ---- Version resources ----
  virtual std::uint32_t VersionInfoSize(const char* path, std::uint32_t* handle) = 0;
  virtual bool VersionInfo(const char* path, std::uint32_t handle, std::uint32_t size, void* block) = 0;
  virtual bool VersionQuery(const void* block, const char* sub_block, const void** value,
                            std::uint32_t* length) = 0;
  virtual std::uint16_t UserDefaultLangId() = 0;
};

constexpr std::uint16_t kProcessorArchitectureAmd64 = 9;

}  // namespace dravolin
