// The real operating system, for the DLL and the tools built beside it.
#pragma once

#include "platform/os.h"

namespace dravolin {

// Implements the Os interface for Windows in one final class without fields, covering shared
// sections, mutexes, processes, windows, the registry, pipes and files. What one call yields the
// caller carries to the next: a section from OpenSection or CreateSection goes to MapSection and
// at last to CloseHandle, and a key from OpenRegKey goes to the value calls and then to
// CloseRegKey. Paths come back in buffers that the caller supplies together with their capacity.
class Win32Os final : public Os {
 public:

  OsHandle OpenSection(const char* name) override;
  OsHandle CreateSection(const char* name, std::uint32_t size, bool* existed) override;
  void* MapSection(OsHandle section, std::uint32_t size) override;
  bool UnmapSection(void* base) override;
  void CloseHandle(OsHandle handle) override;

  OsHandle CreateNamedMutex(const char* name) override;
  LockWait WaitMutex(OsHandle mutex, std::uint32_t timeout_ms) override;
  void ReleaseMutex(OsHandle mutex) override;

  Liveness ProbeProcess(std::uint32_t pid) override;
  std::uint32_t TickCount() override;
  bool ModulePath(bool library, char* buffer, std::size_t capacity) override;

  // Changes the text in place: there is a length but no capacity, so the result has to fit the
  // same number of bytes.
  void LowerAnsi(char* text, std::size_t length) override;
  bool IsLeadByte(std::uint8_t byte) override;

  void EnumTopLevelWindows(WindowVisitor visit, void* context) override;
  std::uint32_t WindowProcessId(WindowHandle window) override;
  bool IsWindow(WindowHandle window) override;
  bool IsWindowVisible(WindowHandle window) override;
  WindowHandle ParentWindow(WindowHandle window) override;

  RegKey RootKey(RegRoot root) override;
  long OpenRegKey(RegKey root, const char* path, std::uint32_t access, RegKey* key) override;
  long CreateRegKey(RegKey root, const char* path, RegKey* key) override;
  long SetRegValue(RegKey key, const char* name, std::uint32_t type, const void* data,
                   std::uint32_t size) override;
  long QueryRegValue(RegKey key, const char* name, void* data, std::uint32_t* size) override;
  void CloseRegKey(RegKey key) override;

  bool TransactPipe(const char* name, const void* request, std::uint32_t request_size, void* reply,
                    std::uint32_t reply_size, std::uint32_t timeout_ms, ServerCheck accept, void* context) override;
  bool LongPath(const char* path, char* buffer, std::size_t capacity) override;
  OsHandle ShellExecuteElevated(const char* file, const char* parameters) override;
  void WaitForProcessEnd(OsHandle process) override;
  bool FileExists(const char* path) override;
  bool SystemDirectory(char* buffer, std::size_t capacity) override;
  bool SystemWow64Directory(char* buffer, std::size_t capacity) override;
  std::uint16_t NativeProcessorArchitecture() override;

  // The three version calls go in order: the size and handle found here are arguments of
  // VersionInfo, which fills the caller's block, and VersionQuery then reads that block.
  std::uint32_t VersionInfoSize(const char* path, std::uint32_t* handle) override;
  bool VersionInfo(const char* path, std::uint32_t handle, std::uint32_t size, void* block) override;
  bool VersionQuery(const void* block, const char* sub_block, const void** value,
                    std::uint32_t* length) override;
  std::uint16_t UserDefaultLangId() override;
};

}  // namespace dravolin
