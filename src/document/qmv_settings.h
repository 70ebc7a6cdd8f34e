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
#include <type_traits>

#include "sections/library_state.h"

namespace dravolin {

// The policy codes and where each lives in the policy block: 1000 and 1002
// are texts, 1001 and 1003 to 1016 integers.
constexpr std::int32_t kFirstPolicyCode = 1000;
constexpr std::int32_t kLastPolicyCode = 1016;
constexpr std::int32_t kPolicyText1000 = 1000;
constexpr std::int32_t kPolicyValue1001 = 1001;
constexpr std::int32_t kPolicyText1002 = 1002;
constexpr std::int32_t kFirstValuePolicy = 1003;
constexpr bool IsTextPolicy(std::int32_t code) { return code == kPolicyText1000 || code == kPolicyText1002; }
constexpr bool IsPolicyCode(std::int32_t code) { return code >= kFirstPolicyCode && code <= kLastPolicyCode; }

// The buffer a caller gives QMVGetPolicy for a text: the longer field's.
constexpr std::size_t kPolicyTextCapacity = sizeof(QmvPolicy::Policy1000);
// The configuration path's field: QMVGetConfigFilePath fills this much.
constexpr std::size_t kConfigPathCapacity = sizeof(QmvSegment::QmvConfigPath);

// Where a policy code lives in a layout of either constness: a text field
// of `width` bytes (not necessarily terminated), or a value slot; neither
// for another code.
template <typename Qmv>
struct PolicyField {
  using Char = std::conditional_t<std::is_const_v<Qmv>, const char, char>;
  using Value = std::conditional_t<std::is_const_v<Qmv>, const std::int32_t, std::int32_t>;
  Char* text = nullptr;
  std::size_t width = 0;
  Value* value = nullptr;
};

template <typename Qmv>
PolicyField<Qmv> FindPolicy(Qmv& qmv, std::int32_t code) {
  if (code == kPolicyText1000) return {qmv.Policy.Policy1000, sizeof qmv.Policy.Policy1000, nullptr};
  if (code == kPolicyText1002) return {qmv.Policy.Policy1002, sizeof qmv.Policy.Policy1002, nullptr};
  if (code == kPolicyValue1001) return {nullptr, 0, &qmv.Policy.Policy1001};
  if (code >= kFirstValuePolicy && code <= kLastPolicyCode)
    return {nullptr, 0, &qmv.Policy.Policy1003To1016[code - kFirstValuePolicy]};
  return {};
}

std::int32_t SetQmvConfigPath(LibraryState& state, const char* path);
std::int32_t GetQmvConfigPath(LibraryState& state, char* out);
std::int32_t SetQmvPolicy(LibraryState& state, std::int32_t code, std::int32_t value, const char* text);
std::int32_t GetQmvPolicy(LibraryState& state, std::int32_t code, std::int32_t* value, char* text);

}  // namespace dravolin
