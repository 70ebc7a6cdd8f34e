// Bounded access to section fields, which other processes write at the
// same time and may fill with anything.
//
// A count or cursor is read exactly once (a relaxed atomic load: the
// compiler may not read it again after the bounds check) and clamped before
// use, and a text is never read past its field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace dravolin {

template <typename T>
inline T Load(const T& field) {
  return __atomic_load_n(&field, __ATOMIC_RELAXED);
}

template <typename T>
inline void Store(T& field, T value) {
  __atomic_store_n(&field, value, __ATOMIC_RELAXED);
}

// A count read from a section, clamped to 0..limit.
inline int ClampedCount(const std::int32_t& field, int limit) {
  const std::int32_t value = Load(field);
  if (value <= 0) return 0;
  return value < limit ? value : limit;
}

// Length of text, or `limit` when it has no terminating zero within it.
inline std::size_t BoundedLength(const char* text, std::size_t limit) {
  const void* zero = std::memchr(text, 0, limit);
  return zero != nullptr ? static_cast<std::size_t>(static_cast<const char*>(zero) - text) : limit;
}

// Copies a text field into a caller's buffer of at least N bytes: at most
// N - 1 characters, always terminated, never reading past the field. A
// writer changing the field meanwhile can only mix old and new bytes.
template <std::size_t N>
inline void CopyTextOut(char* out, const char (&field)[N]) {
  const std::size_t n = BoundedLength(field, N - 1);
  std::memcpy(out, field, n);
  out[n] = '\0';
}

// Whether a caller's text fits a field of N bytes with its terminating zero.
template <std::size_t N>
inline bool FitsField(const char* text) {
  return text != nullptr && BoundedLength(text, N) < N;
}

// Writes text, cut to the field, and its terminating zero at the start of
// the field; the bytes behind the zero keep their contents. A null text is
// the empty text. Callers that refuse over-long texts check FitsField first.
template <std::size_t N>
inline void StoreText(char (&field)[N], const char* text) {
  const std::size_t n = text != nullptr ? BoundedLength(text, N - 1) : 0;
  if (n != 0) std::memcpy(field, text, n);
  field[n] = '\0';
}

// A text field's contents as a bounded local copy (for comparisons).
template <std::size_t N>
struct FieldText {
  explicit FieldText(const char (&field)[N]) { CopyTextOut(text, field); }
  char text[N];
};

}  // namespace dravolin
