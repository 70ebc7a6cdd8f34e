/*
 * Reads or writes one registry value in a fixed order: the root name selects a predefined key, the
 * path below it is opened or created, and then the value is queried or set. StoreValueInRegistry
 * and LoadValueFromRegistry each run these steps on a CRegistryKey that lives for one call and
 * owns the opened handle. Loading uses the same OpenKey as storing, so it also needs full access
 * and can create a missing key.
 */
#include "manager/registry_store.h"

#include <cstring>

#include "common/untrusted_fields.h"

namespace dravolin {
namespace {

constexpr std::uint32_t kRegDword = 4;            // REG_DWORD
constexpr std::uint32_t kRegSz = 1;               // REG_SZ
constexpr std::uint32_t kKeyAllAccess = 0xF003F;  // KEY_ALL_ACCESS: every step reads and writes

struct RootName {
  const char* name;
  RegRoot root;
};
constexpr RootName kRoots[] = {
    {"HKEY_CLASSES_ROOT", RegRoot::kClassesRoot},
    {"HKEY_CURRENT_USER", RegRoot::kCurrentUser},
    {"HKEY_LOCAL_MACHINE", RegRoot::kLocalMachine},
    {"HKEY_USERS", RegRoot::kUsers},
    {"HKEY_PERFORMANCE_DATA", RegRoot::kPerformanceData},
    {"HKEY_CURRENT_CONFIG", RegRoot::kCurrentConfig},
    {"HKEY_DYN_DATA", RegRoot::kDynData},
};

}  // namespace

void CRegistryKey::SetRoot(const char* root_name) {
  // Cleared first, so that a null or unknown name cannot leave the root of an earlier call in
  // place.
  root_ = 0;
  if (root_name == nullptr) return;
  for (const RootName& r : kRoots) {
    if (std::strcmp(root_name, r.name) == 0) {
      root_ = os_.RootKey(r.root);
      return;
    }
  }
}

bool CRegistryKey::OpenKey(const char* key_path) {
  if (root_ == 0) return false;
  RegKey key = 0;
  // Any failure leads to the create step below, not just a missing key; a refused open therefore
  // gets a second attempt too.
  if (os_.OpenRegKey(root_, key_path, kKeyAllAccess, &key) == 0) {
    key_ = OwnKey(os_, key);
    return true;
  }
  // Lets go of a key from an earlier call, so that a failure below leaves none held.
  key_.reset();
  RegKey created = 0;
  if (os_.CreateRegKey(root_, key_path, &created) != 0) return false;
  OwnKey(os_, created).reset();  // the key exists now; it is used through a second open
  if (os_.OpenRegKey(root_, key_path, kKeyAllAccess, &key) != 0) return false;
  key_ = OwnKey(os_, key);
  return true;
}

bool CRegistryKey::WriteDword(const char* value_name, std::int32_t value) {
  return os_.SetRegValue(key_.get(), value_name, kRegDword, &value, sizeof value) == 0;
}

std::int32_t CRegistryKey::ReadDword(const char* value_name) {
  std::int32_t value = -1;
  std::uint32_t size = sizeof value;
  // A stored 0xFFFFFFFF also reads as -1, so the result alone cannot tell it from a failed query.
  if (os_.QueryRegValue(key_.get(), value_name, &value, &size) != 0) return -1;
  return value;
}

bool CRegistryKey::WriteText(const char* value_name, const char* text) {
  char buffer[kTextValueBytes] = {};
  StoreText(buffer, text);
  // The whole buffer is written, not just the text: "abc" is stored as 3 characters and 253 zeros.
  return os_.SetRegValue(key_.get(), value_name, kRegSz, buffer, sizeof buffer) == 0;
}

void CRegistryKey::ReadText(const char* value_name, char (&out)[kTextValueBytes]) {
  char buffer[kTextValueBytes] = {};
  std::uint32_t size = sizeof buffer;
  if (os_.QueryRegValue(key_.get(), value_name, buffer, &size) != 0) {
    std::strcpy(out, "-1");
    return;
  }
  // Registry text need not end in a zero. Forcing one into the last byte bounds the copy below to
  // 255 characters and its zero.
  buffer[kTextValueBytes - 1] = '\0';
  std::strcpy(out, buffer);
}

std::int32_t StoreValueInRegistry(RegistryOs& os, const char* root_name, const char* key_path, const char* value_name,
                                  std::int32_t value, const char* text, std::int32_t value_kind) {
  CRegistryKey key(os);
  key.SetRoot(root_name);
  if (!key.OpenKey(key_path)) return kKeyUnavailable;
  bool written = false;
  if (value_kind == kValueKindDword) {
    written = key.WriteDword(value_name, value);
  } else if (value_kind == kValueKindText) {
    written = key.WriteText(value_name, text);
  } else {
    // The kind is looked at only after OpenKey, so an unknown kind may already have created the
    // key.
    return kUnknownValueKind;
  }
  return written ? kRegistryDone : kValueNotWritten;
}

std::int32_t LoadValueFromRegistry(RegistryOs& os, const char* root_name, const char* key_path, const char* value_name,
                                   std::int32_t* int_out, char* text_out, std::int32_t value_kind) {
  CRegistryKey key(os);
  key.SetRoot(root_name);
  if (!key.OpenKey(key_path)) return kKeyUnavailable;
  if (value_kind == kValueKindDword) {
    // A missing value is no error here: -1 goes out with kRegistryDone, and GetPersisted then
    // returns -1 without turning to the manager.
    const std::int32_t value = key.ReadDword(value_name);
    if (int_out != nullptr) *int_out = value;
  } else if (value_kind == kValueKindText) {
    char text[kTextValueBytes];
    key.ReadText(value_name, text);
    if (text_out != nullptr) std::memcpy(text_out, text, sizeof text);
  } else {
    return kUnknownValueKind;
  }
  return kRegistryDone;
}

}  // namespace dravolin
