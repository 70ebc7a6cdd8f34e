// Document-protection configuration path and policy block.
//
// Null pointers and a configuration path of 2,048 characters or more are
// refused with DRAVOLIN_FAILED and change nothing. Policy texts longer than
// their field answer DRAVOLIN_POLICY_1000_TOO_LONG or
// DRAVOLIN_POLICY_1002_TOO_LONG; codes without a field answer DRAVOLIN_OK
// and touch nothing. Every export attaches before it looks at its arguments.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sections/library_state.h"

namespace dravolin {

// The policy codes: 1000 and 1002 are texts, the others integers.
constexpr std::int32_t kFirstPolicyCode = 1000;
constexpr std::int32_t kLastPolicyCode = 1016;
constexpr bool IsTextPolicy(std::int32_t code) { return code == 1000 || code == 1002; }
constexpr bool IsPolicyCode(std::int32_t code) { return code >= kFirstPolicyCode && code <= kLastPolicyCode; }

// The buffer a caller gives QMVGetPolicy for a text: the longer field's.
constexpr std::size_t kPolicyTextCapacity = sizeof(QmvPolicy::Policy1000);
// The configuration path's field: QMVGetConfigFilePath fills this much.
constexpr std::size_t kConfigPathCapacity = sizeof(QmvSegment::QmvConfigPath);

// Where a policy code lives in a layout: a text field of `width` bytes
// (not necessarily terminated), or a value slot; neither for another code.
struct PolicyField {
  const char* text = nullptr;
  std::size_t width = 0;
  const std::int32_t* value = nullptr;
};
PolicyField FindPolicy(const QmvSegment& qmv, std::int32_t code);

std::int32_t SetQmvConfigPath(LibraryState& state, const char* path);
std::int32_t GetQmvConfigPath(LibraryState& state, char* out);
std::int32_t SetQmvPolicy(LibraryState& state, std::int32_t code, std::int32_t value, const char* text);
std::int32_t GetQmvPolicy(LibraryState& state, std::int32_t code, std::int32_t* value, char* text);

}  // namespace dravolin
