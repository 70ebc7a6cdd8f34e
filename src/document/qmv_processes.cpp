#include "document/qmv_processes.h"

#include "common/liveness.h"
#include "dravolin/results.h"
#include "protect/pid_table.h"
#include "protect/throttle.h"
#include "sections/section_writer.h"

namespace dravolin {
namespace {

constexpr std::int32_t kSweepMode = 1;

void RemovePid(QmvSegment& qmv, std::uint32_t pid) {
  const SlotSearch slot = FindSlot(qmv.QmvPids, pid);
  if (slot.found) Store(qmv.QmvPids[slot.index], 0U);
}

// Probes outside the lock; frees under it the slots that still hold an id
// found gone. A lock that cannot be had leaves the table as it is.
void SweepDeadQmvPids(LibraryState& state, const SectionView<QmvSegment>& qmv) {
  const GoneProcesses gone(state.os().processes, DRAVOLIN_PID_SLOTS,
                           [&](int slot) { return Load(qmv->QmvPids[slot]); });
  if (gone.empty()) return;
  const SectionWriter<QmvSegment> writer(qmv);
  if (!writer) return;
  for (std::uint32_t& slot : writer->QmvPids)
    if (gone.Contains(Load(slot))) Store(slot, 0U);
}

// True when this evaluation is the machine's sweep: none was recorded within
// the last period, and this process's claim of it won. Others count what is
// in the table, which the winner (or the sweep a period ago) has freed of
// ended processes. Without the record every evaluation sweeps.
bool ClaimSweep(LibraryState& state, std::uint32_t now) {
  SweepRecord* record = state.SweepRecordView();
  if (record == nullptr) return true;
  const std::uint32_t stamp = now | 1U;  // 0 is "never"
  const std::uint32_t last = Load(record->QmvSweepTick);
  // Unsigned: a recorded time ahead of now (garbage, or the wrap) is old.
  if (last != 0 && static_cast<std::uint32_t>(stamp - last) < kProtectFlagPeriodMs) return false;
  return CompareExchange(record->QmvSweepTick, last, stamp);
}

}  // namespace

std::int32_t AddQmvDepend(LibraryState& state, std::uint32_t pid) {
  SectionWriter<QmvSegment> qmv(state);
  if (!qmv) return DRAVOLIN_FAILED;
  if (pid == 0) return DRAVOLIN_OK;
  const SlotSearch slot = FindSlot(qmv->QmvPids, pid);
  if (!slot.found && slot.index != kNotFound) Store(qmv->QmvPids[slot.index], pid);
  return DRAVOLIN_OK;
}

std::int32_t DelQmvDepend(LibraryState& state, std::uint32_t pid) {
  SectionWriter<QmvSegment> qmv(state);
  if (!qmv) return DRAVOLIN_FAILED;
  if (pid != 0) RemovePid(*qmv, pid);
  return DRAVOLIN_OK;
}

std::int32_t EvaluateQmvProtectFlag(LibraryState& state, std::int32_t mode, std::uint32_t now) {
  ProtectFlagCache& cache = state.qmv_protect_flag_cache;
  StartEvaluation(cache, now);

  const SectionView<QmvSegment> qmv(state);
  if (!qmv) return Remember(cache, kProtectWhenUnknown);
  if (mode == kSweepMode && ClaimSweep(state, now)) SweepDeadQmvPids(state, qmv);
  return Remember(cache, CountNonZero(qmv->QmvPids) > 0 ? 1 : 0);
}

}  // namespace dravolin
