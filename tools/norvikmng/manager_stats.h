// Counters that the reference manager publishes in the named section
// "NorvikManage.Stats", for people (`NorvikMng.exe stats`) and for tests.
#pragma once

#include <cstdint>

#include "dravolin/layout.h"

namespace norvik {

constexpr char kStatsName[] = "NorvikManage.Stats";
constexpr char kStopEventName[] = "NorvikManage.Stop";

struct ManagerStats {
  std::int32_t served;    // requests carried out (status 0, 1005 or 1006)
  std::int32_t refused;   // requests refused as malformed or outside the served value
  std::int32_t launches;  // starts with the parameter "0"
  std::int32_t reserved;
  ManagerRequest last_request;  // the bytes of the last request received
};

}  // namespace norvik
