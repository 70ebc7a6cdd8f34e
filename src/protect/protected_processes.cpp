#include "protect/protected_processes.h"

#include <cstring>

#include "lists/name_lists.h"
#include "protect/liveness.h"
#include "protect/pid_table.h"
#include "protect/throttle.h"
#include "sections/section_writer.h"
#include "windows/depend_windows.h"
#include "windows/window_scan.h"

namespace dravolin {
namespace {
constexpr std::int32_t kOk = 0;
constexpr std::int32_t kFailed = 1;
constexpr std::int32_t kStillRegistered = 1;
constexpr std::int32_t kWholeRegistration = 0;

using KeyRow = std::int32_t[DRAVOLIN_KEYS_PER_PID];

void ClearRow(KeyRow& row) { std::memset(row, 0, sizeof row); }

void FreePidSlot(MainSegment& main, int slot) {
  ClearRow(main.DependKeyRows[slot]);
  Store(main.ProtectPids[slot], 0u);
}

void RemoveKey(KeyRow& row, std::int32_t key) {
  for (std::int32_t& cell : row)
    if (Load(cell) == key) Store(cell, 0);
}

void SweepDeadPids(Os& os, MainSegment& main) {
  for (int slot = 0; slot < DRAVOLIN_PID_SLOTS; ++slot) {
    const std::uint32_t pid = Load(main.ProtectPids[slot]);
    if (pid != 0 && IsProcessDead(os, pid)) FreePidSlot(main, slot);
  }
}

std::int32_t RefreshProtectCount(MainSegment& main) {
  const std::int32_t count = CountNonZero(main.ProtectPids);
  Store(main.ProtectCount, count);  // one aligned store: no lock
  return count;
}
}  // namespace

std::int32_t AddDepend(LibraryState& state, std::uint32_t pid, std::int32_t key) {
  SectionWriter<MainSegment> main(state);
  if (!main) return kFailed;
  if (pid == 0) return kOk;
  if (key == 0) key = 1;

  const SlotSearch slot = FindSlot(main->ProtectPids, pid);
  if (slot.index < 0) return kOk;  // a new id and no free slot: nothing changes
  KeyRow& row = main->DependKeyRows[slot.index];
  if (!slot.found) {
    ClearRow(row);  // a free slot's row is zero, unless a foreign writer broke that
    const SlotSearch cell = FindSlot(row, key);
    Store(row[cell.index], key);
    Store(main->ProtectPids[slot.index], pid);
  } else {
    const SlotSearch cell = FindSlot(row, key);
    if (!cell.found && cell.index >= 0) Store(row[cell.index], key);
  }
  if (Load(main->DefaultProtect) != 0) ScanProcessWindows(state.os(), *main, pid, DRAVOLIN_WINDOW_KIND_MAIN_WINDOW);
  return kOk;
}

std::int32_t DelDepend(LibraryState& state, std::uint32_t pid, std::int32_t key) {
  SectionWriter<MainSegment> main(state);
  if (!main) return kFailed;
  if (pid == 0) return kOk;  // 0 marks free slots: there is nothing to remove

  const SlotSearch slot = FindSlot(main->ProtectPids, pid);
  if (slot.found) {
    KeyRow& row = main->DependKeyRows[slot.index];
    if (key != kWholeRegistration) RemoveKey(row, key);
    if (key == kWholeRegistration || CountNonZero(row) == 0) FreePidSlot(*main, slot.index);
  }
  if (FindSlot(main->ProtectPids, pid).found) return kStillRegistered;
  RemoveProcessWindows(main.get(), pid);
  return kOk;
}

std::int32_t SetProtectFlag(LibraryState& state) {
  SectionWriter<MainSegment> main(state);
  if (!main) return kFailed;
  SweepDeadPids(state.os(), *main);
  return Remember(state.protect_flag_cache, RefreshProtectCount(*main) > 0 ? 1 : 0);
}

std::int32_t GetProtectCount(LibraryState& state) {
  MainSegment* main = state.Attach<MainSegment>();
  return main == nullptr ? kFailed : RefreshProtectCount(*main);
}

std::int32_t GetProtectFlag(LibraryState& state) {
  ProtectFlagCache& cache = state.protect_flag_cache;
  const std::uint32_t now = state.os().TickCount();
  if (CacheAnswers(cache, now)) return CachedFlag(cache);
  StartEvaluation(cache, now);

  MainSegment* main = state.Attach<MainSegment>();
  if (main == nullptr) return Remember(cache, 1);
  if (state.own_module_path[0] == '\0')
    state.os().ModulePath(false, state.own_module_path, sizeof state.own_module_path);
  if (IsNameListed(state, NameList::kExcept, state.own_module_path) == 0) return Remember(cache, 0);
  if (IsNameListed(state, NameList::kInjectExcept, state.own_module_path) == 0) return Remember(cache, 0);
  return Remember(cache, RefreshProtectCount(*main) > 0 ? 1 : 0);
}

}  // namespace dravolin
