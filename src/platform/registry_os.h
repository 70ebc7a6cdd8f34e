// The registry. Results are Win32 error codes, 0 for success.
#pragma once

#include <cstdint>

#include "platform/os_types.h"

namespace dravolin {

// Predefined roots, in the order their names are matched.
enum class RegRoot { kClassesRoot, kCurrentUser, kLocalMachine, kUsers, kPerformanceData, kCurrentConfig, kDynData };

class RegistryOs {
 public:
  virtual RegKey RootKey(RegRoot root) = 0;
  virtual long OpenRegKey(RegKey root, const char* path, std::uint32_t access, RegKey* key) = 0;
  // Creates the key (a non-volatile one, asking for no rights) or opens it.
  virtual long CreateRegKey(RegKey root, const char* path, RegKey* key) = 0;
  virtual long SetRegValue(RegKey key, const char* name, std::uint32_t type, const void* data, std::uint32_t size) = 0;
  virtual long QueryRegValue(RegKey key, const char* name, void* data, std::uint32_t* size) = 0;
  virtual void CloseRegKey(RegKey key) = 0;

 protected:
  ~RegistryOs() = default;
};

}  // namespace dravolin
