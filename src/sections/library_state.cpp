#include "sections/library_state.h"

#include <cstring>

#include "common/untrusted_fields.h"
#include "dravolin/names.h"
#include "dravolin/results.h"
#include "sections/first_attach.h"
#include "sections/integrity.h"

namespace dravolin {
namespace {

// The longest writer holds its lock for the table writes of one operation;
// liveness probes and window snapshots are made before it is taken. Two
// seconds is thousands of times that: a wait this long means the holder is
// suspended or hung, not busy.
constexpr std::uint32_t kWriterLockTimeoutMs = 2000;

}  // namespace

void* LibraryState::EnterSlow(SectionIndex index, ViewMode mode) {
  AttachedSection& s = sections_[index];
  if (index != kMainSection) {
    if (mode == ViewMode::kHeldOnly) return nullptr;
    const std::lock_guard<std::mutex> lock(attach_mutex_);
    return AttachSection(index);
  }
  // Counted in already (EnterView): attach, or wait out an unmap under way.
  void* view = nullptr;
  {
    // The unmapper holds this lock: once it is had, the unmap is over.
    const std::lock_guard<std::mutex> lock(attach_mutex_);
    view = mode == ViewMode::kAttach ? AttachSection(index) : s.view.load(std::memory_order_relaxed);
  }
  if (view == nullptr) LeaveView(index);
  return view;
}

void LibraryState::LeaveLast() {
  const std::lock_guard<std::mutex> lock(attach_mutex_);
  UnmapMainIfUnused();
}

// A section's mapping handle and its view, and whether this call made it.
struct LibraryState::Mapped {
  UniqueOsHandle mapping;
  UniqueView view;
  bool created = false;
};

LibraryState::Mapped LibraryState::OpenMapped(SectionIndex index) {
  const SectionInfo& info = kSectionTable[index];
  SectionOs& os = os_.sections;
  Mapped m{OwnHandle(os, os.OpenSection(info.name)), {}, false};
  if (m.mapping) m.view = OwnView(os, os.MapSection(m.mapping.get(), info.size));
  return m;
}

// A peer may have created the section since our open: its contents are
// then live and kept.
LibraryState::Mapped LibraryState::CreateMapped(SectionIndex index) {
  const SectionInfo& info = kSectionTable[index];
  SectionOs& os = os_.sections;
  bool existed = false;
  Mapped m{OwnHandle(os, os.CreateSection(info.name, info.size, &existed)), {}, false};
  if (m.mapping) m.view = OwnView(os, os.MapSection(m.mapping.get(), info.size));
  m.created = m.view && !existed;
  return m;
}

// Open first, create second: a section made by any process is shared by all
// that attach later. The system zero-fills a new section, and nothing here
// ever zero-fills one that another process may already hold.
void* LibraryState::AttachSection(SectionIndex index) {
  if (void* view = sections_[index].view.load(std::memory_order_relaxed)) return view;
  if (index == kMainSection) return AttachMainSection();
  Mapped m = OpenMapped(index);
  if (!m.mapping) m = CreateMapped(index);
  if (!m.view) return nullptr;
  Publish(index, std::move(m.mapping), std::move(m.view));
  return sections_[index].view.load(std::memory_order_relaxed);
}

// The main section's first attach (first_attach.h has the rule). A process
// that finds the section has the ready event after it, made set; one that
// does not takes the writer lock, creates the section, then has the event,
// made unset. Each decides from what it found what to store.
void* LibraryState::AttachMainSection() {
  SectionOs& os = os_.sections;
  FirstAttachFacts facts;
  Mapped m = OpenMapped(kMainSection);
  UniqueOsHandle ready;
  OsHandle lock = 0;
  LockWait wait = LockWait::kFailed;
  if (m.view) {
    ready = HaveReadyEvent(m, &facts);
    if (WaitsForWriterLock(facts)) wait = WaitMainWriterLock(&lock);
  } else {
    wait = WaitMainWriterLock(&lock);
    m = CreateMapped(kMainSection);  // found, when another process made it since our open
    if (m.view) ready = HaveReadyEvent(m, &facts);
  }
  const bool locked = wait == LockWait::kAcquired || wait == LockWait::kAbandoned;
  facts.lock = !locked ? LockTake::kNotHad : wait == LockWait::kAbandoned ? LockTake::kTakenOver : LockTake::kTaken;
  facts.event_set_after_lock = ready && os.IsEventSet(ready.get());
  if (m.view) ApplyFirstAttach(DecideFirstAttach(facts), *static_cast<MainSegment*>(m.view.get()), ready.get());
  if (locked) os.ReleaseMutex(lock);
  if (!m.view) return nullptr;
  Publish(kMainSection, std::move(m.mapping), std::move(m.view));
  main_ready_ = std::move(ready);
  return sections_[kMainSection].view.load(std::memory_order_relaxed);
}

LockWait LibraryState::WaitMainWriterLock(OsHandle* lock) {
  *lock = WriterLockHandle(kMainSection);
  return *lock != 0 ? os_.sections.WaitMutex(*lock, kWriterLockTimeoutMs) : LockWait::kFailed;
}

// The ready event, made set beside a section that was found (in the same
// call, so that no other process of this build takes this one for an
// unfinished creator) and unset beside one this attach created.
UniqueOsHandle LibraryState::HaveReadyEvent(const Mapped& m, FirstAttachFacts* facts) {
  SectionOs& os = os_.sections;
  bool existed = false;
  UniqueOsHandle ready = OwnHandle(os, os.CreateNamedEvent(DRAVOLIN_MAIN_READY_NAME, !m.created, &existed));
  facts->created = m.created;
  if (!ready) {
    facts->event = ReadyEvent::kNone;
  } else if (!existed) {
    facts->event = ReadyEvent::kMade;
  } else {
    facts->event = os.IsEventSet(ready.get()) ? ReadyEvent::kFoundSet : ReadyEvent::kFoundUnset;
  }
  facts->default_protect_zero = Load(static_cast<const MainSegment*>(m.view.get())->DefaultProtect) == 0;
  return ready;
}

// Under the writer lock where it was had.
void LibraryState::ApplyFirstAttach(const FirstAttachSteps& steps, MainSegment& main, OsHandle ready) {
  SectionOs& os = os_.sections;
  if (steps.mend) MendSection(main);
  if (steps.reset_event) os.ResetEvent(ready);
  if (steps.store) Store(main.DefaultProtect, 1);
  if (steps.set_event) os.SetEvent(ready);
}

void LibraryState::Publish(SectionIndex index, UniqueOsHandle mapping, UniqueView view) {
  AttachedSection& s = sections_[index];
  s.mapping = std::move(mapping);
  s.mapped = std::move(view);
  s.view.store(s.mapped.get(), std::memory_order_release);
}

std::int32_t LibraryState::CloseMainSection() {
  const std::lock_guard<std::mutex> lock(attach_mutex_);
  AttachedSection& s = sections_[kMainSection];
  void* view = s.view.load(std::memory_order_relaxed);
  if (view == nullptr) return DRAVOLIN_FAILED;
  if (Load(static_cast<const MainSegment*>(view)->ProtectCount) > 0) return DRAVOLIN_OK;  // kept for the table
  main_use_.fetch_or(kCloseRequested, std::memory_order_acq_rel);
  return UnmapMainIfUnused();
}

// OK when released or left to the last call in flight, FAILED when the
// system refused the unmap (the view is kept).
std::int32_t LibraryState::UnmapMainIfUnused() {
  std::uint32_t expected = kCloseRequested;
  if (!main_use_.compare_exchange_strong(expected, kUnmapping, std::memory_order_acq_rel)) return DRAVOLIN_OK;
  AttachedSection& s = sections_[kMainSection];
  std::int32_t result = DRAVOLIN_FAILED;
  if (s.mapped.Close()) {
    s.view.store(nullptr, std::memory_order_release);
    main_ready_.reset();  // before the section's last handle: the event never outlives it here
    s.mapping.reset();
    result = DRAVOLIN_OK;
  }
  main_use_.fetch_and(~kUnmapping, std::memory_order_acq_rel);
  return result;
}

OsHandle LibraryState::WriterLockHandle(SectionIndex index) {
  AttachedSection& s = sections_[index];
  if (!s.writer_lock) {
    s.writer_lock = OwnHandle(os_.sections, os_.sections.CreateNamedMutex(kSectionTable[index].lock_name));
    s.lock_handle.store(s.writer_lock.get(), std::memory_order_release);
  }
  return s.writer_lock.get();
}

LockWait LibraryState::AcquireWriterLock(SectionIndex index) {
  OsHandle mutex = sections_[index].lock_handle.load(std::memory_order_acquire);
  if (mutex == 0) {
    const std::lock_guard<std::mutex> lock(attach_mutex_);
    mutex = WriterLockHandle(index);
  }
  if (mutex == 0) return LockWait::kFailed;
  return os_.sections.WaitMutex(mutex, kWriterLockTimeoutMs);
}

void LibraryState::ReleaseWriterLock(SectionIndex index) {
  os_.sections.ReleaseMutex(sections_[index].writer_lock.get());
}

const char* LibraryState::OwnModulePath() {
  if (!own_module_path_ready_.load(std::memory_order_acquire)) {
    const std::lock_guard<std::mutex> lock(attach_mutex_);
    if (!own_module_path_ready_.load(std::memory_order_relaxed) &&
        os_.processes.ModulePath(Module::kExecutable, own_module_path_, sizeof own_module_path_) != PathLookup::kNone)
      own_module_path_ready_.store(true, std::memory_order_release);
  }
  return own_module_path_;
}

}  // namespace dravolin
