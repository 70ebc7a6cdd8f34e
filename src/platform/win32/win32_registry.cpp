/*
 * Passes registry calls to the ANSI functions of Windows, with keys carried as RegKey values. A
 * caller starts from RootKey, opens or creates a key below it, reads or writes values and ends
 * with CloseRegKey. Both the open and the create add kSharedView, so processes of either bitness
 * reach the same keys. Windows error codes are returned unchanged.
 */
#include <windows.h>

#include "platform/win32/win32_platform.h"

namespace dravolin::win32 {
namespace {
HKEY K(RegKey k) { return reinterpret_cast<HKEY>(k); }
RegKey ToKey(HKEY k) { return reinterpret_cast<RegKey>(k); }

// One persisted value for both bitnesses: a 64-bit process uses the 32-bit
// view of the registry, where 32-bit processes on 64-bit Windows (and every
// earlier installation) keep it. A 32-bit process adds nothing.
constexpr REGSAM kSharedView = sizeof(void*) == 8 ? KEY_WOW64_32KEY : 0;
}  // namespace

RegKey Registry::RootKey(RegRoot root) {
  switch (root) {
    case RegRoot::kClassesRoot:
      return ToKey(HKEY_CLASSES_ROOT);
    case RegRoot::kCurrentUser:
      return ToKey(HKEY_CURRENT_USER);
    case RegRoot::kLocalMachine:
      return ToKey(HKEY_LOCAL_MACHINE);
    case RegRoot::kUsers:
      return ToKey(HKEY_USERS);
    case RegRoot::kPerformanceData:
      return ToKey(HKEY_PERFORMANCE_DATA);
    case RegRoot::kCurrentConfig:
      return ToKey(HKEY_CURRENT_CONFIG);
    case RegRoot::kDynData:
      return ToKey(HKEY_DYN_DATA);
  }
  // Reached only by a value outside the enumerators above; 0 stands for no key.
  return 0;
}

long Registry::OpenRegKey(RegKey root, const char* path, std::uint32_t access, RegKey* key) {
  HKEY out = nullptr;
  const LONG r = RegOpenKeyExA(K(root), path, 0, access | kSharedView, &out);
  *key = r == ERROR_SUCCESS ? ToKey(out) : 0;
  return r;
}

long Registry::CreateRegKey(RegKey root, const char* path, RegKey* key) {
  HKEY out = nullptr;
  char no_class[] = "";
  const LONG r =
      RegCreateKeyExA(K(root), path, 0, no_class, REG_OPTION_NON_VOLATILE, kSharedView, nullptr, &out, nullptr);
  *key = r == ERROR_SUCCESS ? ToKey(out) : 0;
  return r;
}

long Registry::SetRegValue(RegKey key, const char* name, std::uint32_t type, const void* data, std::uint32_t size) {
  return RegSetValueExA(K(key), name, 0, type, static_cast<const BYTE*>(data), size);
}

long Registry::QueryRegValue(RegKey key, const char* name, void* data, std::uint32_t* size) {
  DWORD type = 0;
  // Goes in as the buffer's capacity and comes out as the size of the data; for an ordinary key,
  // ERROR_MORE_DATA leaves the size needed here. The value's type is not passed on.
  DWORD n = *size;
  const LONG r = RegQueryValueExA(K(key), name, nullptr, &type, static_cast<BYTE*>(data), &n);
  *size = n;
  return r;
}

void Registry::CloseRegKey(RegKey key) { ::RegCloseKey(K(key)); }

}  // namespace dravolin::win32
