// The protect-flag queries as the export layer calls them, with the clock it
// passes in the host build: the simulated process's own.
#pragma once

#include <cstdint>

#include "document/qmv_processes.h"
#include "protect/protected_processes.h"

namespace dravolin::testing {

inline std::int32_t GetProtectFlag(LibraryState& state) {
  return dravolin::GetProtectFlag(state, state.os().processes);
}
inline std::int32_t GetQmvProtectFlag(LibraryState& state, std::int32_t mode) {
  return dravolin::GetQmvProtectFlag(state, mode, state.os().processes);
}

}  // namespace dravolin::testing
