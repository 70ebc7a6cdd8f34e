// Files, the system directories and version resources.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dravolin {

constexpr std::uint16_t kProcessorArchitectureAmd64 = 9;

class FileOs {
 public:
  virtual bool FileExists(const char* path) = 0;  // a file or a directory
  // The long form of a path (no 8.3 names); false when it cannot be had.
  virtual bool LongPath(const char* path, char* buffer, std::size_t capacity) = 0;
  // The system directory as this process sees it (for a 32-bit process on
  // 64-bit Windows, the redirected 32-bit one).
  virtual bool SystemDirectory(char* buffer, std::size_t capacity) = 0;
  // False when GetSystemWow64DirectoryA is not available at all; an empty
  // buffer when it is but fails (as it does on 32-bit Windows).
  virtual bool SystemWow64Directory(char* buffer, std::size_t capacity) = 0;
  virtual std::uint16_t NativeProcessorArchitecture() = 0;
  // True in a 64-bit process.
  virtual bool Is64BitProcess() = 0;

  virtual std::uint32_t VersionInfoSize(const char* path, std::uint32_t* handle) = 0;
  virtual bool VersionInfo(const char* path, std::uint32_t handle, std::uint32_t size, void* block) = 0;
  virtual bool VersionQuery(const void* block, const char* sub_block, const void** value, std::uint32_t* length) = 0;
  virtual std::uint16_t UserDefaultLangId() = 0;

 protected:
  ~FileOs() = default;
};

}  // namespace dravolin
