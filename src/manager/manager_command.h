// The manager channel: when the caller may not carry out a registry step,
// the product's manager service does it with its own rights, over its pipe,
// after a presence check and, when needed, an elevated start.
#pragma once

#include <cstdint>

#include "dravolin/layout.h"
#include "dravolin/results.h"
#include "platform/platform.h"

namespace dravolin {

constexpr std::int32_t kManagerNotInstalled = DRAVOLIN_MANAGER_NOT_INSTALLED;
constexpr std::int32_t kNoAnswer = DRAVOLIN_MANAGER_NO_ANSWER;
// How long a request waits for a free pipe instance, and then for the
// answer. The reference manager bounds every exchange to about a second,
// so a few seconds mean that it is hung or flooded: the request then takes
// the path of an unreachable manager (a start and one more try).
constexpr std::uint32_t kManagerWaitMs = 3000;

class CNorvikCmd {
 public:
  explicit CNorvikCmd(const Platform& os) : os_(os) {}

  std::int32_t RequestSet(const char* root_name, const char* key_path, const char* value_name, std::int32_t value,
                          const char* text, std::int32_t value_kind);
  // text_out, when given, must hold 260 bytes.
  std::int32_t RequestGet(const char* root_name, const char* key_path, const char* value_name, std::int32_t* int_out,
                          char* text_out, std::int32_t value_kind);
  // kManagerNotInstalled, or the message's Status after the last exchange.
  std::int32_t SendRequest(ManagerRequest& message);
  // 0 when the exchange succeeded, kNoAnswer (also stored in Status) when not.
  std::int32_t CallManager(ManagerRequest& message);
  bool IsLocalCopyNewer();
  bool LaunchManager();

 private:
  Platform os_;
  bool version_checked_ = false;  // the version check has run and asked for no launch
};

// A request message for the given step, zero-filled first.
ManagerRequest BuildManagerRequest(std::int32_t command, const char* root_name, const char* key_path,
                                   const char* value_name, std::int32_t value, const char* text,
                                   std::int32_t value_kind);

}  // namespace dravolin
