// Document-protection configuration path and policy block.
//
// Null pointers and a configuration path of 2,048 characters or more are
// refused with DRAVOLIN_FAILED and change nothing. Policy texts longer than
// their field answer DRAVOLIN_POLICY_1000_TOO_LONG or
// DRAVOLIN_POLICY_1002_TOO_LONG; codes without a field answer DRAVOLIN_OK
// and touch nothing. Every export attaches before it looks at its arguments.
#pragma once

#include <cstdint>

#include "sections/library_state.h"

namespace dravolin {

std::int32_t SetQmvConfigPath(LibraryState& state, const char* path);
std::int32_t GetQmvConfigPath(LibraryState& state, char* out);
std::int32_t SetQmvPolicy(LibraryState& state, std::int32_t code, std::int32_t value, const char* text);
std::int32_t GetQmvPolicy(LibraryState& state, std::int32_t code, std::int32_t* value, char* text);

}  // namespace dravolin
