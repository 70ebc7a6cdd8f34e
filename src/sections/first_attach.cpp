#include "sections/first_attach.h"

namespace dravolin {

bool WaitsForWriterLock(const FirstAttachFacts& found) {
  switch (found.event) {
    case ReadyEvent::kFoundSet:
      return false;
    case ReadyEvent::kFoundUnset:
      return true;
    case ReadyEvent::kMade:
    case ReadyEvent::kNone:
      return found.default_protect_zero;
  }
  return false;
}

// A found section is stored to only for a creator of this build that is
// still unfinished once the lock was had: it died before its store (the
// lock taken over, or gone with it), or it runs without the lock and stores
// the same value itself.
FirstAttachSteps DecideFirstAttach(const FirstAttachFacts& facts) {
  FirstAttachSteps steps;
  steps.mend = facts.lock == LockTake::kTakenOver;
  const bool has_event = facts.event != ReadyEvent::kNone;
  if (facts.created) {
    steps.reset_event = facts.event == ReadyEvent::kFoundSet;
    steps.store = true;
    steps.set_event = has_event;
    return steps;
  }
  const bool unfinished = facts.event == ReadyEvent::kFoundUnset && !facts.event_set_after_lock;
  steps.store = unfinished && facts.lock != LockTake::kNotHad;
  steps.set_event = steps.store;
  return steps;
}

}  // namespace dravolin
