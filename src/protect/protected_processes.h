// The protected-process table: up to 255 process ids, each with a set of up
// to 255 non-zero dependency keys in the row of the same index.
//
// Invariants kept by every writer: a free slot has an all-zero row; a
// registered id occupies exactly one slot; a key occurs once in a row; a
// registered id has at least one key. A writer stores a key before the id
// that owns it and clears a row before it frees the id, so that a writer
// killed in between leaves what the next one mends (integrity.h).
#pragma once

#include <cstdint>

#include "common/not_found.h"
#include "common/throttle.h"
#include "sections/library_state.h"

namespace dravolin {

// DRAVOLIN_OK after registering (key 0 counts as 1); DRAVOLIN_FAILED when
// the section or its lock is unavailable. A new id with all slots taken, a
// new key with the row full, and id 0 change nothing and still answer OK.
std::int32_t AddDepend(LibraryState& state, std::uint32_t pid, std::int32_t key);
// The key a registration stores for `key`: 0 stands for 1.
constexpr std::int32_t StoredKey(std::int32_t key) { return key == 0 ? 1 : key; }
// What DelDepend found after its removal: the id is not registered (its
// windows were removed), it stays registered with other keys, or nothing
// was done (the section or its lock is unavailable). The export answers
// 0, 1 and 1. Key 0 removes the registration.
enum class Removal { kNotRegistered, kStillRegistered, kFailed };
Removal DelDepend(LibraryState& state, std::uint32_t pid, std::int32_t key);

// Sweeps ended processes; 1 while a registered process remains, else 0.
std::int32_t SetProtectFlag(LibraryState& state);
// The number of registered processes, without a sweep.
std::int32_t GetProtectCount(LibraryState& state);
// The rule of Q_GetProtectFlag applied to an executable path, in the order
// the library applies it: an except-list entry, then an inject-list entry,
// exempts the path; otherwise the path is protected while any process is
// registered. Q_GetProtectFlag decides this way on the caller's own path;
// dravolinctl explain, on any path. Changes nothing.
// The path is tested as a process started there holds it (CutAsOwnPath).
enum class ProtectRule { kUnattached, kExceptListed, kInjectListed, kRegistered, kNoneRegistered };
struct ProtectDecision {
  std::int32_t flag = kProtectWhenUnknown;
  ProtectRule rule = ProtectRule::kUnattached;
  int entry = kNotFound;        // the list entry that decided, for the two list rules
  std::int32_t registered = 0;  // the registered processes counted, for the last two
};
ProtectDecision DecideProtectFlag(LibraryState& state, const char* path);

// The executable path a process started at `path` holds as its own, and so
// tests against the lists: cut as the system cuts it. True when it was cut.
bool CutAsOwnPath(const char* path, char (&own)[kModulePathCapacity]);

// 1 when this process is to be protected; at most one evaluation a second.
// Almost every call answers from the cache, so its clock is a parameter:
// the DLL passes the system's tick count, and the answer costs no call but
// GetTickCount.
[[gnu::cold]] std::int32_t EvaluateProtectFlag(LibraryState& state, std::uint32_t now);
template <typename Clock>
std::int32_t GetProtectFlag(LibraryState& state, Clock&& clock) {
  const std::uint32_t now = clock.TickCount();
  if (CacheAnswers(state.protect_flag_cache, now)) return CachedFlag(state.protect_flag_cache);
  return EvaluateProtectFlag(state, now);
}

}  // namespace dravolin
