// Searches over a table of 255 process-id slots (or 255 key cells): the
// first slot holding the value, else the first free (zero) slot.
#pragma once

#include <cstdint>

#include "common/not_found.h"
#include "common/untrusted_fields.h"
#include "dravolin/layout.h"

namespace dravolin {

struct SlotSearch {
  bool found = false;
  int index = kNotFound;  // not found, and no free slot
};

template <typename T, int N>
SlotSearch FindSlot(const T (&table)[N], T value) {
  for (int i = 0; i < N; ++i)
    if (Load(table[i]) == value) return {true, i};
  for (int i = 0; i < N; ++i)
    if (Load(table[i]) == 0) return {false, i};
  return {};
}

// The ids of a table, each read once: another process may change them.
struct PidSnapshot {
  std::uint32_t ids[DRAVOLIN_PID_SLOTS];
};
inline PidSnapshot ReadIds(const std::uint32_t (&table)[DRAVOLIN_PID_SLOTS]) {
  PidSnapshot snapshot;
  for (int i = 0; i < DRAVOLIN_PID_SLOTS; ++i) snapshot.ids[i] = Load(table[i]);
  return snapshot;
}

template <typename T, int N>
bool AnyNonZero(const T (&table)[N]) {
  for (int i = 0; i < N; ++i)
    if (Load(table[i]) != 0) return true;
  return false;
}

template <typename T, int N>
int CountNonZero(const T (&table)[N]) {
  int n = 0;
  for (int i = 0; i < N; ++i) n += Load(table[i]) != 0 ? 1 : 0;
  return n;
}

}  // namespace dravolin
