#include "sections/library_state.h"

#include <cstring>

#include "common/untrusted_fields.h"
#include "dravolin/names.h"
#include "dravolin/results.h"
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

// The main section has one initial value besides the system's zeros,
// DefaultProtect = 1, and it is stored only where this process can tell
// that the section is new. Peers of other builds share the section and
// know nothing of the ready event: a value they stored must stand.
//
// - This process created the section: it takes the writer lock before the
//   create, stores, then sets the ready event.
// - The ready event was set: the store is made; use the section at once.
// - The section exists but its ready event did not (this process created
//   the event): a peer that knows no event made the section, and it is
//   initialised whatever it holds. The event is set at once, so that no
//   later process of this build waits; a DefaultProtect of 0 is waited
//   for once, as such peers do themselves, since their creator stores
//   under the same lock.
// - The event existed unset: a creator of this build is between its create
//   and its store, or died there. Wait for the lock once; whoever takes it
//   over from a holder that died and still finds the event unset makes the
//   store. A normal take means the creator finished, or was not of this
//   build: nothing is stored.
//
// The event is opened before the section and released after it, so every
// process of this build that holds the section holds the event too.
// Without the event (its name taken by another object) only a created
// section is stored to, and a DefaultProtect of 0 is waited for once.
void* LibraryState::AttachMainSection() {
  SectionOs& os = os_.sections;
  bool ready_existed = false;
  UniqueOsHandle ready = OwnHandle(os, os.CreateNamedEvent(DRAVOLIN_MAIN_READY_NAME, &ready_existed));
  Mapped m = OpenMapped(kMainSection);
  FirstAttach first = m.view ? Classify(m, ready.get(), ready_existed) : FirstAttach::kCreate;
  OsHandle lock = 0;
  LockWait wait = LockWait::kFailed;
  if (first != FirstAttach::kUse) {
    lock = WriterLockHandle(kMainSection);
    if (lock != 0) wait = os.WaitMutex(lock, kWriterLockTimeoutMs);
  }
  if (!m.view) {
    m = CreateMapped(kMainSection);
    // Made by another process since our open: as if it had been opened.
    if (m.view && !m.created) first = Classify(m, ready.get(), ready_existed);
  }
  if (m.view) FirstAttachStore(*static_cast<MainSegment*>(m.view.get()), first, wait, ready.get());
  if (wait == LockWait::kAcquired || wait == LockWait::kAbandoned) os.ReleaseMutex(lock);
  if (!m.view) return nullptr;
  main_ready_ = std::move(ready);
  Publish(kMainSection, std::move(m.mapping), std::move(m.view));
  return sections_[kMainSection].view.load(std::memory_order_relaxed);
}

// An existing section, by its ready event; a peer's section has the event
// set at once (see above).
LibraryState::FirstAttach LibraryState::Classify(const Mapped& m, OsHandle ready, bool ready_existed) {
  SectionOs& os = os_.sections;
  const bool zero = Load(static_cast<const MainSegment*>(m.view.get())->DefaultProtect) == 0;
  if (ready != 0 && ready_existed) return os.IsEventSet(ready) ? FirstAttach::kUse : FirstAttach::kCreatorUnfinished;
  if (ready != 0) os.SetEvent(ready);
  return zero ? FirstAttach::kPeerUnsettled : FirstAttach::kUse;
}

// Under the writer lock when `wait` had it: a section whose holder died is
// mended first; then the creator, or the first to take the lock over from
// a creator of this build that died before its store, makes the store and
// sets the event.
void LibraryState::FirstAttachStore(MainSegment& main, FirstAttach first, LockWait wait, OsHandle ready) {
  SectionOs& os = os_.sections;
  if (wait == LockWait::kAbandoned) MendSection(main);
  if (first == FirstAttach::kCreatorUnfinished) {
    const bool locked = wait == LockWait::kAcquired || wait == LockWait::kAbandoned;
    if (!locked || os.IsEventSet(ready)) return;
    if (wait == LockWait::kAcquired) {
      os.SetEvent(ready);  // the creator finished, or was a peer's: the section is initialised
      return;
    }
  } else if (first != FirstAttach::kCreate) {
    return;
  }
  Store(main.DefaultProtect, 1);
  if (ready != 0) os.SetEvent(ready);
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
    s.mapping.reset();
    main_ready_.reset();  // after the section: it must not outlive the event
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
