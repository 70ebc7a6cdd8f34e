// The numbered option block: eighteen plain slots, the reset 1003, the
// switch 1011 with its saved copies, and 1012, kept in the registry.
#pragma once

#include <cstdint>

#include "sections/library_state.h"

namespace dravolin {

// The option codes, and the three that are not plain slots.
constexpr std::int32_t kFirstOptionCode = 1000;
constexpr std::int32_t kLastOptionCode = 1020;
constexpr std::int32_t kResetOption = 1003;      // zero-fills the main and document-protection sections
constexpr std::int32_t kSwitchOption = 1011;     // saves and restores 1008..1010
constexpr std::int32_t kPersistedOption = 1012;  // kept in the registry

// The slot of an option code in the main section (1011 included: its reads
// are plain); null for 1003, 1012 and unknown codes.
std::int32_t MainSegment::*OptionSlot(std::int32_t code);

void SetProtectOption(LibraryState& state, std::int32_t code, std::int32_t value);
// The option's value; 0 for 1003, unknown codes, and an unattachable section.
std::int32_t GetProtectOption(LibraryState& state, std::int32_t code);

}  // namespace dravolin
