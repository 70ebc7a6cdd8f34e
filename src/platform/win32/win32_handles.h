// RAII types for the raw Win32 handles of the platform layer and the tools.
#pragma once

#include <windows.h>

#include "platform/unique_handle.h"

namespace dravolin::win32 {

// Most kernel objects: null means none.
struct HandleCloser {
  static HANDLE Invalid() { return nullptr; }
  bool operator()(HANDLE h) const { return ::CloseHandle(h) != FALSE; }
};
// Files and pipes from CreateFile: INVALID_HANDLE_VALUE means none.
struct FileCloser {
  static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
  bool operator()(HANDLE h) const { return ::CloseHandle(h) != FALSE; }
};
struct KeyCloser {
  static HKEY Invalid() { return nullptr; }
  bool operator()(HKEY key) const { return ::RegCloseKey(key) == ERROR_SUCCESS; }
};
struct MappedViewCloser {
  static void* Invalid() { return nullptr; }
  bool operator()(void* view) const { return ::UnmapViewOfFile(view) != FALSE; }
};
struct LocalCloser {
  static HLOCAL Invalid() { return nullptr; }
  bool operator()(HLOCAL memory) const { return ::LocalFree(memory) == nullptr; }
};

using UniqueHandle = dravolin::UniqueHandle<HANDLE, HandleCloser>;
using UniqueFile = dravolin::UniqueHandle<HANDLE, FileCloser>;
using UniqueKey = dravolin::UniqueHandle<HKEY, KeyCloser>;
using UniqueMappedView = dravolin::UniqueHandle<void*, MappedViewCloser>;  // a view mapped here, not through the seam
using UniqueLocal = dravolin::UniqueHandle<HLOCAL, LocalCloser>;

}  // namespace dravolin::win32
