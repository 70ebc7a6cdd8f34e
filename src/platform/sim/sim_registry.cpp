/*
 * Serves a registry from the kernel's maps. Opening or creating turns a root and a path into one
 * lower-case full name and hands out a number for it; reads and writes go from that number back to
 * the name and then to the value. Results are the system's error codes, with 0 for success.
 */
#include <cstring>

#include "platform/sim/sim_os.h"
#include "platform/sim/sim_text.h"

namespace dravolin::sim {
namespace {

constexpr long kErrorFileNotFound = 2;
constexpr long kErrorAccessDenied = 5;
constexpr long kErrorInvalidHandle = 6;
constexpr long kErrorMoreData = 234;

constexpr const char* kRootNames[] = {"HKCR", "HKCU", "HKLM", "HKU", "HKPD", "HKCC", "HKDD"};
constexpr RegKey kRootBase = 0x80000000U;

std::string KeyName(RegKey root, const char* path) {
  if (root < kRootBase || root > kRootBase + 6) return {};
  // Root 0x80000002 with the path "Software\App" becomes "HKLM\software\app", so paths that differ
  // in ASCII case meet in one key.
  return std::string(kRootNames[root - kRootBase]) + "\\" + Lower(path != nullptr ? path : "");
}

}  // namespace

RegKey SimRegistry::RootKey(RegRoot root) { return kRootBase + static_cast<RegKey>(root); }

long SimRegistry::OpenRegKey(RegKey root, const char* path, std::uint32_t /*access*/, RegKey* key) {
  kernel_.Hit();
  *key = 0;
  const std::string name = KeyName(root, path);
  if (name.empty()) return kErrorInvalidHandle;
  // Asked before existence, so a refused key answers 5 even if it was never made.
  if (kernel_.refused_keys.count(name)) return kErrorAccessDenied;
  if (!kernel_.registry_keys.count(name)) return kErrorFileNotFound;
  *key = next_key_++;
  open_keys_[*key] = name;
  return 0;
}

long SimRegistry::CreateRegKey(RegKey root, const char* path, RegKey* key) {
  kernel_.Hit();
  *key = 0;
  const std::string name = KeyName(root, path);
  if (name.empty()) return kErrorInvalidHandle;
  if (kernel_.refused_keys.count(name)) return kErrorAccessDenied;
  // Adding a name that is already there changes nothing, so creating an existing key simply opens
  // it.
  kernel_.registry_keys.insert(name);
  *key = next_key_++;
  open_keys_[*key] = name;
  return 0;
}

long SimRegistry::SetRegValue(RegKey key, const char* name, std::uint32_t /*type*/, const void* data,
                              std::uint32_t size) {
  auto it = open_keys_.find(key);
  if (it == open_keys_.end()) return kErrorInvalidHandle;
  // Write access is checked here and not at opening: a read-only key opens normally and fails on
  // the first write.
  if (kernel_.readonly_keys.count(it->second)) return kErrorAccessDenied;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  kernel_.registry[it->second][Lower(name)] = std::vector<std::uint8_t>(bytes, bytes + size);
  return 0;
}

long SimRegistry::QueryRegValue(RegKey key, const char* name, void* data, std::uint32_t* size) {
  auto it = open_keys_.find(key);
  if (it == open_keys_.end()) return kErrorInvalidHandle;
  auto& values = kernel_.registry[it->second];
  auto v = values.find(Lower(name));
  if (v == values.end()) return kErrorFileNotFound;
  // Nothing is copied in this case. A value of 10 bytes with *size at 4 sets *size to 10, so the
  // caller can try again with enough room.
  if (v->second.size() > *size) {
    *size = static_cast<std::uint32_t>(v->second.size());
    return kErrorMoreData;
  }
  std::memcpy(data, v->second.data(), v->second.size());
  *size = static_cast<std::uint32_t>(v->second.size());
  return 0;
}

void SimRegistry::CloseRegKey(RegKey key) { open_keys_.erase(key); }

}  // namespace dravolin::sim
