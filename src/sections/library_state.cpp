#include "sections/library_state.h"

#include <cstring>

#include "dravolin/names.h"
#include "dravolin/results.h"
#include "sections/integrity.h"
#include "common/untrusted_fields.h"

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

// Open first, create second: a section made by any process is shared by all
// that attach later. The system zero-fills a new section, and nothing here
// ever zero-fills one that another process may already hold.
void* LibraryState::AttachSection(SectionIndex index) {
  if (void* view = sections_[index].view.load(std::memory_order_relaxed)) return view;
  if (index == kMainSection) return AttachMainSection();
  const SectionInfo& info = kSectionTable[index];
  SectionOs& os = os_.sections;
  UniqueOsHandle mapping = OwnHandle(os, os.OpenSection(info.name));
  if (!mapping) {
    bool existed = false;  // a peer may have created it since our open: its contents are kept
    mapping = OwnHandle(os, os.CreateSection(info.name, info.size, &existed));
  }
  UniqueView view;
  if (mapping) view = OwnView(os, os.MapSection(mapping.get(), info.size));
  if (!view) return nullptr;
  Publish(index, std::move(mapping), std::move(view));
  return sections_[index].view.load(std::memory_order_relaxed);
}

// The main section has one initial value besides the system's zeros,
// DefaultProtect = 1. Its creator makes that store under the section's
// writer lock, which it takes before the section exists, and then sets the
// ready event. An opener that finds the event set uses the section at once,
// whatever DefaultProtect holds by then; one that finds it unset waits for
// the lock once, so that no peer's write can precede the initial store and
// be undone by it. Whoever holds the lock next and still finds the event
// unset knows that the creator died or failed before its store, and makes
// it. The event is opened before the section and released after it, so it
// lives as long as any process holds the section. Without the event (its
// name taken by another object) a DefaultProtect of 0 is taken for "not yet
// made", as it may be, and only waited for.
void* LibraryState::AttachMainSection() {
  const SectionInfo& info = kSectionTable[kMainSection];
  SectionOs& os = os_.sections;
  UniqueOsHandle ready = OwnHandle(os, os.CreateNamedEvent(DRAVOLIN_MAIN_READY_NAME));
  const auto store_made = [&](const UniqueView& view) {
    return ready ? os.IsEventSet(ready.get()) : Load(static_cast<const MainSegment*>(view.get())->DefaultProtect) != 0;
  };

  UniqueOsHandle mapping = OwnHandle(os, os.OpenSection(info.name));
  UniqueView view;
  if (mapping) view = OwnView(os, os.MapSection(mapping.get(), info.size));
  OsHandle lock = 0;
  LockWait wait = LockWait::kFailed;
  if (!view || !store_made(view)) {
    lock = WriterLockHandle(kMainSection);
    if (lock != 0) wait = os.WaitMutex(lock, kWriterLockTimeoutMs);
  }
  bool created = false;
  if (!view) {
    bool existed = false;
    mapping = OwnHandle(os, os.CreateSection(info.name, info.size, &existed));
    if (mapping) view = OwnView(os, os.MapSection(mapping.get(), info.size));
    created = view && !existed;
  }
  const bool locked = wait == LockWait::kAcquired || wait == LockWait::kAbandoned;
  if (view) {
    auto& main = *static_cast<MainSegment*>(view.get());
    if (wait == LockWait::kAbandoned) MendSection(main);
    if (created || (locked && ready && !os.IsEventSet(ready.get()))) {
      Store(main.DefaultProtect, 1);
      if (ready) os.SetEvent(ready.get());
    }
  }
  if (locked) os.ReleaseMutex(lock);
  if (!view) return nullptr;
  main_ready_ = std::move(ready);
  Publish(kMainSection, std::move(mapping), std::move(view));
  return sections_[kMainSection].view.load(std::memory_order_relaxed);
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
