#include "document/qmv_processes.h"

#include "common/slot_search.h"
#include "common/throttle.h"
#include "dravolin/results.h"
#include "sections/section_writer.h"

namespace dravolin {
namespace {

void RemovePid(QmvSegment& qmv, std::uint32_t pid) {
  const SlotSearch slot = FindSlot(qmv.QmvPids, pid);
  if (slot.found) Store(qmv.QmvPids[slot.index], 0U);
}

// Frees, under the lock, the slots that still hold an id found ended and
// still ended (ids are reused). The number of ids found running again, or
// -1 when the lock cannot be had: the table is then as it was.
int FreeEnded(LibraryState& state, const SectionView<QmvSegment>& qmv, const GoneProcesses& found) {
  const SectionWriter<QmvSegment> writer(qmv);
  if (!writer) return -1;
  const GoneProcesses ended = found.Confirmed(state.os().processes);
  for (std::uint32_t& slot : writer->QmvPids)
    if (ended.Contains(Load(slot))) Store(slot, 0U);
  return found.Count() - ended.Count();
}

// The rule on an attached view. The ids are read once each for the probe
// and once for the count: another process may change them meanwhile.
QmvProtectDecision Decide(LibraryState& state, const SectionView<QmvSegment>& qmv, std::int32_t mode) {
  if (!qmv) return {};
  // The sweep's answer is built in place: it is a large value.
  QmvProtectDecision d{kProtectWhenUnknown, true, 0,
                       mode == kQmvSweepMode ? state.qmv_watch.Sweep(ReadIds(qmv->QmvPids).ids) : GoneProcesses{}};
  int counted = 0;
  for (const std::uint32_t& slot : qmv->QmvPids) {
    const std::uint32_t id = Load(slot);
    if (id == 0) continue;
    ++d.registered;
    counted += d.ended.Contains(id) ? 0 : 1;
  }
  d.flag = counted > 0 ? 1 : 0;
  return d;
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

QmvProtectDecision DecideQmvProtectFlag(LibraryState& state, std::int32_t mode) {
  const SectionView<QmvSegment> qmv(state);
  return Decide(state, qmv, mode);
}

std::int32_t EvaluateQmvProtectFlag(LibraryState& state, std::int32_t mode, std::uint32_t now) {
  ProtectFlagCache& cache = state.qmv_protect_flag_cache;
  StartEvaluation(cache, now);

  const SectionView<QmvSegment> qmv(state);
  if (!qmv) return Remember(cache, kProtectWhenUnknown);
  // The count alone, when there is nothing to probe: in mode 0, or with an
  // empty table while the watch holds nothing.
  const bool any = AnyNonZero(qmv->QmvPids);
  if (mode != kQmvSweepMode || (!any && state.qmv_watch.FollowsNone())) return Remember(cache, any ? 1 : 0);
  const QmvProtectDecision d = Decide(state, qmv, mode);
  if (d.ended.empty()) return Remember(cache, d.flag);
  // A sweep that cannot free what it found is a writer that failed; an id
  // that runs again is registered and counts.
  const int running_again = FreeEnded(state, qmv, d.ended);
  if (running_again < 0) return Remember(cache, kProtectWhenUnknown);
  return Remember(cache, running_again > 0 ? 1 : d.flag);
}

}  // namespace dravolin
