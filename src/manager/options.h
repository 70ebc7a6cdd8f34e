// The numbered option block: eighteen plain slots, the reset 1003, the
// switch 1011 with its saved copies, and 1012, kept in the registry.
#pragma once

#include <cstdint>

#include "sections/library_state.h"

namespace dravolin {

void SetProtectOption(LibraryState& state, std::int32_t code, std::int32_t value);
// The option's value; 0 for 1003, unknown codes, and an unattachable section.
std::int32_t GetProtectOption(LibraryState& state, std::int32_t code);

}  // namespace dravolin
