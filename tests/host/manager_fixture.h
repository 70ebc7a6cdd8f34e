// Host test fixture for the manager channel and the registry store: one
// simulated process, with helpers for registry values, version resources,
// an installed manager and a serving one.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"
#include "manager/manager_command.h"
#include "manager/manager_presence.h"
#include "manager/options.h"
#include "manager/registry_store.h"
#include "manager/version_info.h"

namespace dravolin::testing {

inline constexpr char kKey[] = "HKLM\\software\\halvex\\vantaline";
inline constexpr char kDir[] = "c:\\program files\\dravolin";

inline std::vector<std::uint8_t> Bytes(const std::string& s) {
  return std::vector<std::uint8_t>(s.begin(), s.end() + 1);
}
inline std::vector<std::uint8_t> Words(std::initializer_list<std::uint32_t> words) {
  std::vector<std::uint8_t> out;
  for (std::uint32_t w : words)
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
  return out;
}

class ManagerTest : public SimTest {
 protected:
  Process& p = Spawn();
  std::int32_t Store(const char* root, std::int32_t value, const char* text, std::int32_t kind) {
    return StoreValueInRegistry(p.os.registry, root, DRAVOLIN_PERSISTED_KEY, DRAVOLIN_PERSISTED_VALUE, value, text,
                                kind);
  }
  // A version resource with one translation and its ProductVersion.
  void Versioned(const std::string& path, const std::string& version, std::uint32_t translation = 0x04B00409) {
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "\\StringFileInfo\\%04X%04X\\", translation & 0xFFFF, translation >> 16);
    kernel.files.insert(path);
    kernel.version_resources[path] = {{"\\VarFileInfo\\Translation", Words({translation})},
                                      {std::string(prefix) + "ProductVersion", Bytes(version)}};
  }
  void InstallManager() { kernel.files.insert(std::string(kDir) + "\\norvikmng.exe"); }
  // A manager that answers gets with `value` and counts what it saw.
  void ServeManager(std::int32_t value, std::int32_t status = 0) {
    kernel.pipes[DRAVOLIN_MANAGER_PIPE_NAME] = [this, value, status](const void* in, std::uint32_t size, void* out,
                                                                     std::uint32_t) {
      std::memcpy(&last_request, in, sizeof last_request);
      EXPECT_EQ(size, sizeof(ManagerRequest));
      ManagerRequest reply = last_request;
      reply.Status = status;
      reply.IntValue = value;
      std::memcpy(out, &reply, sizeof reply);
      return true;
    };
  }
  ManagerRequest last_request{};
};

}  // namespace dravolin::testing
