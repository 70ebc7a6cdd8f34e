#include "protect/protected_processes.h"

#include <cstring>

#include "common/liveness.h"
#include "common/slot_search.h"
#include "common/throttle.h"
#include "dravolin/results.h"
#include "lists/name_lists.h"
#include "sections/section_writer.h"
#include "windows/depend_windows.h"
#include "windows/window_scan.h"

namespace dravolin {
namespace {

// As a key for DelDepend this drops every key of the process; 0 also marks an empty cell, so it
// could not name a single key to remove.
constexpr std::int32_t kWholeRegistration = 0;

using KeyRow = std::int32_t[DRAVOLIN_KEYS_PER_PID];

void ClearRow(KeyRow& row) { std::memset(row, 0, sizeof row); }

void FreePidSlot(MainSegment& main, int slot) {
  // The row goes first, so that the slot is not marked free while old keys are still in it.
  ClearRow(main.DependKeyRows[slot]);
  Store(main.ProtectPids[slot], 0U);
}

void RemoveKey(KeyRow& row, std::int32_t key) {
  for (std::int32_t& cell : row)
    if (Load(cell) == key) Store(cell, 0);
}

std::int32_t RefreshProtectCount(const SectionView<MainSegment>& main) {
  const std::int32_t count = CountNonZero(main->ProtectPids);
  StoreWithoutLock(main, &MainSegment::ProtectCount, count);
  return count;
}

void Register(MainSegment& main, std::uint32_t pid, std::int32_t key) {
  const SlotSearch slot = FindSlot(main.ProtectPids, pid);
  if (slot.index == kNotFound) return;  // a new id and no free slot: nothing changes
  KeyRow& row = main.DependKeyRows[slot.index];
  if (!slot.found) {
    ClearRow(row);  // a free slot's row is zero, unless a foreign writer broke that
    // The key is stored before the id, so the slot is not marked as taken until its row is filled.
    Store(row[0], key);
    Store(main.ProtectPids[slot.index], pid);
    return;
  }
  const SlotSearch cell = FindSlot(row, key);
  // Adding a key twice changes nothing, and neither does a new key when the row is full.
  if (!cell.found && cell.index != kNotFound) Store(row[cell.index], key);
}

}  // namespace

std::int32_t AddDepend(LibraryState& state, std::uint32_t pid, std::int32_t key) {
  SectionView<MainSegment> view(state);
  if (!view) return DRAVOLIN_FAILED;
  // The window is chosen before the lock: a snapshot of every top-level
  // window is far slower than the table writes, and other writers wait.
  MainWindowChoice window;
  if (pid != 0 && Load(view->DefaultProtect) != 0) window = ChooseMainWindow(state.os().windows, *view, pid);

  const SectionWriter<MainSegment> main(view);
  if (!main) return DRAVOLIN_FAILED;
  // Checked after the lock is taken, so id 0 still reports failure when the section cannot be
  // written.
  if (pid == 0) return DRAVOLIN_OK;
  Register(*main, pid, StoredKey(key));
  if (Load(main->DefaultProtect) != 0) RecordMainWindow(*main, window, pid, DRAVOLIN_WINDOW_KIND_MAIN_WINDOW);
  return DRAVOLIN_OK;
}

Removal DelDepend(LibraryState& state, std::uint32_t pid, std::int32_t key) {
  SectionWriter<MainSegment> main(state);
  if (!main) return Removal::kFailed;
  if (pid == 0) return Removal::kNotRegistered;  // 0 marks free slots: there is nothing to remove

  const SlotSearch slot = FindSlot(main->ProtectPids, pid);
  if (slot.found) {
    KeyRow& row = main->DependKeyRows[slot.index];
    if (key != kWholeRegistration) RemoveKey(row, key);
    // With cells 5 and 7 and the rest 0, removing 5 keeps the slot; removing 7 as well empties the
    // row and frees it.
    if (key == kWholeRegistration || CountNonZero(row) == 0) FreePidSlot(*main, slot.index);
  }
  // Searched again because the id may stand in more than one slot; its windows are removed only
  // when no slot holds it.
  if (FindSlot(main->ProtectPids, pid).found) return Removal::kStillRegistered;
  RemoveProcessWindows(*main, pid);
  return Removal::kNotRegistered;
}

std::int32_t SetProtectFlag(LibraryState& state) {
  SectionView<MainSegment> main(state);
  if (!main) return kProtectWhenUnknown;
  const GoneProcesses found = state.protect_watch.Sweep(ReadIds(main->ProtectPids).ids);
  if (!found.empty()) {
    // Only slots that still hold an id that is still gone are freed: ids
    // are reused. A sweep that cannot take the lock is a writer that failed.
    const SectionWriter<MainSegment> writer(main);
    if (!writer) return Remember(state.protect_flag_cache, kProtectWhenUnknown);
    const GoneProcesses gone = found.Confirmed(state.os().processes);
    for (int slot = 0; slot < DRAVOLIN_PID_SLOTS; ++slot)
      if (gone.Contains(Load(writer->ProtectPids[slot]))) FreePidSlot(*writer, slot);
  }
  return Remember(state.protect_flag_cache, RefreshProtectCount(main) > 0 ? 1 : 0);
}

std::int32_t GetProtectCount(LibraryState& state) {
  SectionView<MainSegment> main(state);
  return main ? RefreshProtectCount(main) : DRAVOLIN_FAILED;
}

namespace {

ProtectDecision Decide(LibraryState& state, const SectionView<MainSegment>& main, const char* path) {
  ProtectDecision d;
  if (!main) return d;
  // A listed path gives flag 0 whatever is registered, and this list wins when both hold the path.
  d.entry = FirstListedEntry(state, NameList::kExcept, path);
  if (d.entry != kNotFound) return {0, ProtectRule::kExceptListed, d.entry, 0};
  d.entry = FirstListedEntry(state, NameList::kInjectExcept, path);
  if (d.entry != kNotFound) return {0, ProtectRule::kInjectListed, d.entry, 0};
  d.registered = CountNonZero(main->ProtectPids);
  d.flag = d.registered > 0 ? 1 : 0;
  d.rule = d.registered > 0 ? ProtectRule::kRegistered : ProtectRule::kNoneRegistered;
  return d;
}

}  // namespace

bool CutAsOwnPath(const char* path, char (&own)[kModulePathCapacity]) {
  const std::size_t length = BoundedLength(path, kModulePathCapacity - 1);
  std::memcpy(own, path, length);
  own[length] = '\0';
  // True when the path was cut: the character after the copied part is then not the terminator.
  return path[length] != '\0';
}

ProtectDecision DecideProtectFlag(LibraryState& state, const char* path) {
  char own[kModulePathCapacity];
  CutAsOwnPath(path, own);
  const SectionView<MainSegment> main(state);
  return Decide(state, main, own);
}

std::int32_t EvaluateProtectFlag(LibraryState& state, std::uint32_t now) {
  ProtectFlagCache& cache = state.protect_flag_cache;
  StartEvaluation(cache, now);

  const SectionView<MainSegment> main(state);
  // For a listed path the ids are not counted, so ProtectCount keeps its old value.
  const ProtectDecision d = Decide(state, main, state.OwnModulePath());
  // The count the rule looked at is stored, as Q_GetProtectCount stores it.
  if (d.rule == ProtectRule::kRegistered || d.rule == ProtectRule::kNoneRegistered)
    StoreWithoutLock(main, &MainSegment::ProtectCount, d.registered);
  return Remember(cache, d.flag);
}

}  // namespace dravolin
