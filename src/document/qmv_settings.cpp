#include "document/qmv_settings.h"

#include <cstring>

#include "common/untrusted_fields.h"
#include "dravolin/results.h"
#include "sections/section_writer.h"

namespace dravolin {
namespace {

// The slot of a value policy, in a layout of either constness; null for
// any other code.
template <typename Qmv>
auto* ValuePolicy(Qmv& qmv, std::int32_t code) {
  return FindPolicy(qmv, code).value;
}

template <std::size_t N>
std::int32_t SetPolicyText(LibraryState& state, char (QmvPolicy::*field)[N], const char* text, std::int32_t too_long) {
  return WriteTextField<QmvSegment>(state, text, too_long,
                                    [field](QmvSegment& q) -> char(&)[N] { return q.Policy.*field; });
}

}  // namespace

std::int32_t SetQmvConfigPath(LibraryState& state, const char* path) {
  // An over-long path has no code of its own, so DRAVOLIN_FAILED is passed for it. The auto&
  // return keeps the array's size, which a plain return would lose to a pointer.
  return WriteTextField<QmvSegment>(
      state, path, DRAVOLIN_FAILED, [](QmvSegment & q) -> auto& { return q.QmvConfigPath; });
}

std::int32_t GetQmvConfigPath(LibraryState& state, char* out) {
  const SectionView<QmvSegment> qmv(state);
  if (!qmv || out == nullptr) return DRAVOLIN_FAILED;
  CopyTextOut(out, qmv->QmvConfigPath);
  return DRAVOLIN_OK;
}

std::int32_t SetQmvPolicy(LibraryState& state, std::int32_t code, std::int32_t value, const char* text) {
  const SectionView<QmvSegment> qmv(state);
  if (!qmv) return DRAVOLIN_FAILED;
  if (code == kPolicyText1000) return SetPolicyText(state, &QmvPolicy::Policy1000, text, DRAVOLIN_POLICY_1000_TOO_LONG);
  if (code == kPolicyText1002) return SetPolicyText(state, &QmvPolicy::Policy1002, text, DRAVOLIN_POLICY_1002_TOO_LONG);
  // This lookup on the read-only view only tests the code; the lambda repeats it on the writable
  // layout, where the same code cannot give null.
  if (ValuePolicy(*qmv, code) != nullptr)
    StoreWithoutLock(
        qmv, [code](QmvSegment& q) -> std::int32_t& { return *ValuePolicy(q, code); }, value);
  return DRAVOLIN_OK;
}

std::int32_t GetQmvPolicy(LibraryState& state, std::int32_t code, std::int32_t* value, char* text) {
  const SectionView<QmvSegment> qmv(state);
  if (!qmv) return DRAVOLIN_FAILED;
  const auto field = FindPolicy(*qmv, code);
  if (field.text != nullptr) {
    if (text == nullptr) return DRAVOLIN_FAILED;
    const std::size_t n = BoundedLength(field.text, field.width - 1);
    std::memcpy(text, field.text, n);
    text[n] = '\0';
  } else if (field.value != nullptr) {
    if (value == nullptr) return DRAVOLIN_FAILED;
    *value = Load(*field.value);
  }
  return DRAVOLIN_OK;
}

}  // namespace dravolin
