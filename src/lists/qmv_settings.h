// Document-protection configuration path and policy block.
//
// Null pointers and a configuration path of 2,048 characters or more are
// refused with 1 and change nothing. Policy texts longer than their field
// answer -100 (code 1000) and -101 (code 1002); codes without a field
// answer 0 and touch nothing.
#pragma once

#include <cstdint>

#include "library_state.h"

namespace dravolin {

std::int32_t SetQmvConfigPath(LibraryState& state, const char* path);
std::int32_t GetQmvConfigPath(LibraryState& state, char* out);
std::int32_t SetQmvPolicy(LibraryState& state, std::int32_t code, std::int32_t value, const char* text);
std::int32_t GetQmvPolicy(LibraryState& state, std::int32_t code, std::int32_t* value, char* text);

}  // namespace dravolin
