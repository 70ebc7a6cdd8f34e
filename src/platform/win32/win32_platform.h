// The real operating system behind each interface of the seam, for the DLL
// and the programs built beside it. Each method is one system service; the
// library's rules live above this layer.
#pragma once

#include <windows.h>

#include "platform/platform.h"

namespace dravolin::win32 {

class Sections final : public SectionOs {
 public:
  OsHandle OpenSection(const char* name) override;
  OsHandle CreateSection(const char* name, std::uint32_t size, bool* existed) override;
  void* MapSection(OsHandle section, std::uint32_t size) override;
  bool UnmapSection(void* base) override;
  void CloseHandle(OsHandle handle) override;
  OsHandle CreateNamedMutex(const char* name) override;
  OsHandle OpenNamedMutex(const char* name) override;
  LockWait WaitMutex(OsHandle mutex, std::uint32_t timeout_ms) override;
  void ReleaseMutex(OsHandle mutex) override;
  LockState QueryMutex(OsHandle mutex) override;
  OsHandle CreateNamedEvent(const char* name, bool initially_set, bool* existed) override;
  bool IsEventSet(OsHandle event) override;
  void SetEvent(OsHandle event) override;
  void ResetEvent(OsHandle event) override;
};

class Processes final : public ProcessOs {
 public:
  // library_module: the module whose path Module::kLibrary names; null for
  // the module that holds this code (the DLL itself).
  explicit Processes(void* library_module = nullptr) : library_module_(library_module) {}
  ProcessProbe ProbeProcess(std::uint32_t pid) override;
  OsHandle OpenProcessToWatch(std::uint32_t pid, ProcessProbe* why) override;
  OsHandle DuplicateWatch(OsHandle handle) override;
  int EndedAmong(const OsHandle* handles, int count) override;
  bool AllEnded(const OsHandle* handles, int count) override;
  bool StillNames(OsHandle handle, std::uint32_t pid) override;
  void CloseWatch(OsHandle handle) override;
  std::uint32_t TickCount() override { return Now(); }
  // The same without an object: the cached protect-flag queries read the
  // clock with no call but GetTickCount's own.
  static std::uint32_t Now() { return GetTickCount(); }
  PathLookup ModulePath(Module module, char* buffer, std::size_t capacity) override;
  PathLookup ProcessImagePath(std::uint32_t pid, char* buffer, std::size_t capacity) override;

 private:
  // Not owned: ModulePath only casts it back to HMODULE, so whoever passes it must keep the module
  // loaded.
  void* library_module_;
};

class Locale final : public LocaleOs {
 public:
  bool LowerCharacter(const std::uint8_t* bytes, std::size_t length, std::uint8_t* lowered) override;
  bool IsLeadByte(std::uint8_t byte) override;
};

class Windows final : public WindowOs {
 public:
  void EnumTopLevelWindows(WindowVisitor visit, void* context) override;
  std::uint32_t WindowProcessId(WindowHandle window) override;
  bool IsWindow(WindowHandle window) override;
  bool IsWindowVisible(WindowHandle window) override;
  WindowHandle ParentWindow(WindowHandle window) override;
};

class Registry final : public RegistryOs {
 public:
  RegKey RootKey(RegRoot root) override;
  long OpenRegKey(RegKey root, const char* path, std::uint32_t access, RegKey* key) override;
  long CreateRegKey(RegKey root, const char* path, RegKey* key) override;
  long SetRegValue(RegKey key, const char* name, std::uint32_t type, const void* data, std::uint32_t size) override;
  long QueryRegValue(RegKey key, const char* name, void* data, std::uint32_t* size) override;
  void CloseRegKey(RegKey key) override;
};

class Shell final : public ShellOs {
 public:
  // The server's owner and executable are checked before the request is written. Opening the pipe
  // gets one wait_ms, and the write and read share a fresh one, so with 1000 the call can wait for
  // nearly 2000 ms.
  bool TransactPipe(const char* name, const void* request, std::uint32_t request_size, void* reply,
                    std::uint32_t reply_size, std::uint32_t wait_ms, ServerCheck accept, void* context) override;
  // True says that the process was started and has ended, whatever its exit code; the wait has no
  // time limit.
  bool RunElevatedAndWait(const char* file, const char* parameters) override;
  bool PipeExists(const char* name) override;
};

class Files final : public FileOs {
 public:
  bool FileExists(const char* path) override;
  bool LongPath(const char* path, char* buffer, std::size_t capacity) override;
  bool SystemDirectory(char* buffer, std::size_t capacity) override;
  bool SystemWow64Directory(char* buffer, std::size_t capacity) override;
  std::uint16_t NativeProcessorArchitecture() override;
  // Settled when compiled: pointers take 8 bytes in a 64-bit build and 4 in a 32-bit one.
  bool Is64BitProcess() override { return sizeof(void*) == 8; }
  std::uint32_t VersionInfoSize(const char* path, std::uint32_t* handle) override;
  bool VersionInfo(const char* path, std::uint32_t handle, std::uint32_t size, void* block) override;
  bool VersionQuery(const void* block, const char* sub_block, const void** value, std::uint32_t* length) override;
  std::uint16_t UserDefaultLangId() override;
};

// One of each, as a process holds them.
class System {
 public:
  explicit System(void* library_module = nullptr) : processes_(library_module) {}
  // The members are listed in the order of Platform's fields. WindowOs is abstract, so the
  // Platform cannot hold a copy of windows_; the System has to outlive every use of what it
  // returns.
  Platform platform() { return {sections_, processes_, locale_, windows_, registry_, shell_, files_}; }
  Processes& processes() { return processes_; }

 private:
  Sections sections_;
  Processes processes_;
  Locale locale_;
  Windows windows_;
  Registry registry_;
  Shell shell_;
  Files files_;
};

}  // namespace dravolin::win32
