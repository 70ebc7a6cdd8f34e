// Persisting one named value under a registry key given by the name of its
// root, a key path and a value name.
#pragma once

#include <cstdint>

#include "dravolin/results.h"
#include "platform/registry_os.h"
#include "platform/unique_handle.h"

namespace dravolin {

// Value kinds, shared with the manager pipe message.
constexpr std::int32_t kValueKindDword = 100;  // REG_DWORD, 4 bytes
constexpr std::int32_t kValueKindText = 101;   // REG_SZ, always 256 bytes

// Result codes of the two steps; the manager passes them on in its replies.
constexpr std::int32_t kRegistryDone = DRAVOLIN_OK;
constexpr std::int32_t kKeyUnavailable = DRAVOLIN_MANAGER_KEY_UNAVAILABLE;
constexpr std::int32_t kValueNotWritten = DRAVOLIN_MANAGER_VALUE_NOT_WRITTEN;
constexpr std::int32_t kUnknownValueKind = DRAVOLIN_MANAGER_UNKNOWN_VALUE_KIND;

// A text value: the text cut to 255 bytes, its zero, zero padding to 256.
constexpr std::uint32_t kTextValueBytes = 256;

class CRegistryKey {
 public:
  explicit CRegistryKey(RegistryOs& os) : os_(os) {}

  // Chooses the predefined root by its exact, case-sensitive name; an
  // unknown name leaves no root, so every open fails.
  void SetRoot(const char* root_name);
  // Opens the key with full access; when it does not exist, creates it
  // (asking for no rights) and opens it again.
  bool OpenKey(const char* key_path);

  bool WriteDword(const char* value_name, std::int32_t value);
  std::int32_t ReadDword(const char* value_name);  // -1 when missing
  bool WriteText(const char* value_name, const char* text);
  // The stored text, at most 255 characters, or "-1" when missing.
  void ReadText(const char* value_name, char (&out)[kTextValueBytes]);

 private:
  RegistryOs& os_;
  UniqueRegKey key_;
  RegKey root_ = 0;
};

std::int32_t StoreValueInRegistry(RegistryOs& os, const char* root_name, const char* key_path, const char* value_name,
                                  std::int32_t value, const char* text, std::int32_t value_kind);
// text_out, when given, must hold 256 bytes. Both outputs stay unchanged on 1005.
std::int32_t LoadValueFromRegistry(RegistryOs& os, const char* root_name, const char* key_path, const char* value_name,
                                   std::int32_t* int_out, char* text_out, std::int32_t value_kind);

}  // namespace dravolin
