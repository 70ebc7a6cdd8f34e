/*
 * Registers process ids in a shared table and answers 1 while the table holds any. Adding,
 * deleting and sweeping write through a SectionWriter, while the flag query counts through an
 * attached view and keeps its answer in a per-process cache.
 */
#include "protect/qmv_processes.h"

#include "protect/liveness.h"
#include "protect/pid_table.h"
#include "protect/throttle.h"
#include "sections/section_writer.h"

namespace dravolin {
namespace {
constexpr std::int32_t kOk = 0;
constexpr std::int32_t kFailed = 1;
constexpr std::int32_t kSweepMode = 1;

void RemovePid(QmvSegment& qmv, std::uint32_t pid) {
  const SlotSearch slot = FindSlot(qmv.QmvPids, pid);
  if (slot.found) Store(qmv.QmvPids[slot.index], 0u);
}

void SweepDeadQmvPids(Os& os, QmvSegment& qmv) {
  for (std::uint32_t& slot : qmv.QmvPids) {
    const std::uint32_t pid = Load(slot);
    if (pid != 0 && IsProcessDead(os, pid)) RemovePid(qmv, pid);
  }
}
}  // namespace

std::int32_t AddQmvDepend(LibraryState& state, std::uint32_t pid) {
  SectionWriter<QmvSegment> qmv(state);
  if (!qmv) return kFailed;
  if (pid == 0) return kOk;
  const SlotSearch slot = FindSlot(qmv->QmvPids, pid);
  // An id already in the table, or a search that yields no usable slot (a negative index), stores
  // nothing and still answers kOk.
  if (!slot.found && slot.index >= 0) Store(qmv->QmvPids[slot.index], pid);
  return kOk;
}

std::int32_t DelQmvDepend(LibraryState& state, std::uint32_t pid) {
  SectionWriter<QmvSegment> qmv(state);
  if (!qmv) return kFailed;
  if (pid != 0) RemovePid(*qmv, pid);
  return kOk;
}

std::int32_t GetQmvProtectFlag(LibraryState& state, std::int32_t mode) {
  ProtectFlagCache& cache = state.qmv_protect_flag_cache;
  const std::uint32_t now = state.os().TickCount();
  // The cache ignores the mode: evaluated at tick 5000 it answers through 6000, so a sweep-mode
  // call at 5500 does not sweep.
  if (CacheAnswers(cache, now)) return CachedFlag(cache);
  // Marked before the attach, so that failed evaluations are throttled too.
  StartEvaluation(cache, now);

  const QmvSegment* qmv = state.Attach<QmvSegment>();
  if (qmv == nullptr) return Remember(cache, 1);
  if (mode == kSweepMode) {
    SectionWriter<QmvSegment> writer(state);
    if (!writer) return Remember(cache, 1);
    SweepDeadQmvPids(state.os(), *writer);
  }
  return Remember(cache, CountNonZero(qmv->QmvPids) > 0 ? 1 : 0);
}

}  // namespace dravolin
