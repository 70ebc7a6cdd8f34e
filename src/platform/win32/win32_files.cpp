/*
 * Answers questions about files, system directories, processor and version resources through the
 * ANSI Win32 calls. Path results are checked against the buffer's capacity, because those calls
 * return the needed size when the buffer is too small. Functions that may be absent are looked up
 * at run time, so the module still loads without them.
 */
#include <windows.h>

#include "platform/win32/win32_platform.h"

namespace dravolin::win32 {
namespace {

// A kernel32 function that older systems lack, looked up by name.
template <typename Fn>
Fn* Kernel32(const char* name) {
  return reinterpret_cast<Fn*>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), name)));
}

}  // namespace

bool Files::FileExists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

bool Files::LongPath(const char* path, char* buffer, std::size_t capacity) {
  const DWORD n = GetLongPathNameA(path, buffer, static_cast<DWORD>(capacity));
  // On success n leaves out the terminator, so a path that fits has n below capacity; 0 is a
  // failure.
  return n != 0 && n < capacity;
}

bool Files::SystemDirectory(char* buffer, std::size_t capacity) {
  const UINT n = GetSystemDirectoryA(buffer, static_cast<UINT>(capacity));
  if (n == 0 || n >= capacity) {
    buffer[0] = '\0';
    return false;
  }
  return true;
}

bool Files::SystemWow64Directory(char* buffer, std::size_t capacity) {
  buffer[0] = '\0';
  auto* fn = Kernel32<UINT WINAPI(LPSTR, UINT)>("GetSystemWow64DirectoryA");
  if (fn == nullptr) return false;
  const UINT n = fn(buffer, static_cast<UINT>(capacity));
  if (n == 0 || n >= capacity) buffer[0] = '\0';
  // True says that the function exists, not that a directory was found; callers must also look for
  // an empty buffer.
  return true;
}

std::uint16_t Files::NativeProcessorArchitecture() {
  SYSTEM_INFO info{};
  // GetSystemInfo describes the emulated processor to a 32-bit process on 64-bit Windows, so it is
  // just the fallback.
  if (auto* fn = Kernel32<void WINAPI(LPSYSTEM_INFO)>("GetNativeSystemInfo")) {
    fn(&info);
  } else {
    GetSystemInfo(&info);
  }
  return info.wProcessorArchitecture;
}

std::uint32_t Files::VersionInfoSize(const char* path, std::uint32_t* handle) {
  DWORD h = 0;
  const DWORD n = GetFileVersionInfoSizeA(path, &h);
  *handle = h;
  return n;
}

bool Files::VersionInfo(const char* path, std::uint32_t handle, std::uint32_t size, void* block) {
  return GetFileVersionInfoA(path, handle, size, block) != FALSE;
}

bool Files::VersionQuery(const void* block, const char* sub_block, const void** value, std::uint32_t* length) {
  void* out = nullptr;
  UINT n = 0;
  if (!VerQueryValueA(block, sub_block, &out, &n)) return false;
  *value = out;
  *length = n;
  return true;
}

std::uint16_t Files::UserDefaultLangId() { return GetUserDefaultLangID(); }

}  // namespace dravolin::win32
