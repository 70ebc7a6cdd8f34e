/*
 * Stores and reads a config path and numbered policies in the shared QmvSegment. Codes 1000 and
 * 1002 are texts, written under the section's writer lock, while 1001 and 1003 to 1016 are
 * integers. The getters attach the section and read it without that lock.
 */
#include "lists/qmv_settings.h"

#include "sections/section_writer.h"
#include "sections/shared_memory.h"

namespace dravolin {
namespace {
constexpr std::int32_t kOk = 0;
constexpr std::int32_t kFailed = 1;
constexpr std::int32_t kPolicy1000TooLong = -100;
constexpr std::int32_t kPolicy1002TooLong = -101;
constexpr std::int32_t kFirstIntPolicy = 1003;
constexpr std::int32_t kLastIntPolicy = 1016;

std::int32_t* IntPolicy(QmvSegment& qmv, std::int32_t code) {
  if (code == 1001) return &qmv.Policy.Policy1001;
  // Code 1003 is element 0 and code 1016 is element 13.
  if (code >= kFirstIntPolicy && code <= kLastIntPolicy) return &qmv.Policy.Policy1003To1016[code - kFirstIntPolicy];
  return nullptr;
}

// N comes from the field's declared width, so the length check follows the layout and one body
// serves both texts.
template <std::size_t N>
std::int32_t SetPolicyText(LibraryState& state, char (QmvPolicy::*field)[N], const char* text,
                           std::int32_t too_long) {
  if (text == nullptr) return kFailed;
  if (!FitsField<N>(text)) return too_long;
  SectionWriter<QmvSegment> qmv(state);
  if (!qmv) return kFailed;
  StoreText(qmv->Policy.*field, text);
  return kOk;
}
}  // namespace

std::int32_t SetQmvConfigPath(LibraryState& state, const char* path) {
  if (!FitsField<sizeof(QmvSegment::QmvConfigPath)>(path)) return kFailed;
  SectionWriter<QmvSegment> qmv(state);
  if (!qmv) return kFailed;
  StoreText(qmv->QmvConfigPath, path);
  return kOk;
}

std::int32_t GetQmvConfigPath(LibraryState& state, char* out) {
  if (out == nullptr) return kFailed;
  const QmvSegment* qmv = state.Attach<QmvSegment>();
  if (qmv == nullptr) return kFailed;
  // No buffer size is passed in, so out must have room for the stored text and its zero.
  CopyTextOut(out, qmv->QmvConfigPath);
  return kOk;
}

std::int32_t SetQmvPolicy(LibraryState& state, std::int32_t code, std::int32_t value, const char* text) {
  if (code == 1000) return SetPolicyText(state, &QmvPolicy::Policy1000, text, kPolicy1000TooLong);
  if (code == 1002) return SetPolicyText(state, &QmvPolicy::Policy1002, text, kPolicy1002TooLong);
  QmvSegment* qmv = state.Attach<QmvSegment>();
  if (qmv == nullptr) return kFailed;
  // A code that IntPolicy does not know, such as 1017, stores nothing and still answers 0.
  if (std::int32_t* slot = IntPolicy(*qmv, code)) Store(*slot, value);  // one aligned store: no lock
  return kOk;
}

std::int32_t GetQmvPolicy(LibraryState& state, std::int32_t code, std::int32_t* value, char* text) {
  QmvSegment* qmv = state.Attach<QmvSegment>();
  if (qmv == nullptr) return kFailed;
  if (code == 1000 || code == 1002) {
    if (text == nullptr) return kFailed;
    if (code == 1000) CopyTextOut(text, qmv->Policy.Policy1000);
    else CopyTextOut(text, qmv->Policy.Policy1002);
    return kOk;
  }
  // Only a known integer code needs value; for an unknown one it is left untouched and the answer
  // is 0.
  if (const std::int32_t* slot = IntPolicy(*qmv, code)) {
    if (value == nullptr) return kFailed;
    *value = Load(*slot);
  }
  return kOk;
}

}  // namespace dravolin
