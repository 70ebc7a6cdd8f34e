#include "sections/library_state.h"

#include <cstring>

#include "dravolin/names.h"
#include "dravolin/results.h"
#include "sections/integrity.h"
#include "sections/untrusted_fields.h"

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

// A new section is zero-filled by the system; the main section's one
// other initial value, DefaultProtect = 1, is stored by its creator while
// it holds the section's writer lock, taken before the section exists. An
// opener that finds 0 there may have come before that store, so it waits
// for the lock once before it uses the view. No peer's write can then
// precede the initial store and be undone by it, and nothing is ever
// zero-filled that another process may already hold.
void* LibraryState::AttachSection(SectionIndex index) {
  AttachedSection& s = sections_[index];
  if (void* view = s.view.load(std::memory_order_relaxed)) return view;
  const SectionInfo& info = kSectionTable[index];
  const bool has_initial_store = index == kMainSection;
  SectionOs& os = os_.sections;
  const auto initial_store = [](void* v) -> std::int32_t& { return static_cast<MainSegment*>(v)->DefaultProtect; };
  OsHandle lock = 0;
  LockWait wait = LockWait::kFailed;
  const auto wait_for_creator = [&] {
    lock = WriterLockHandle(index);
    if (lock != 0) wait = os.WaitMutex(lock, kWriterLockTimeoutMs);
  };

  // Open first, create second: a section made by any process is shared by
  // all that attach later.
  UniqueOsHandle mapping = OwnHandle(os, os.OpenSection(info.name));
  UniqueView view;
  if (mapping) view = OwnView(os, os.MapSection(mapping.get(), info.size));
  if (view) {
    if (has_initial_store && Load(initial_store(view.get())) == 0) wait_for_creator();
  } else {
    if (has_initial_store) wait_for_creator();
    // A peer may have created it since our open; its contents are then
    // live and kept.
    bool existed = false;
    mapping = OwnHandle(os, os.CreateSection(info.name, info.size, &existed));
    if (mapping) view = OwnView(os, os.MapSection(mapping.get(), info.size));
    if (view && !existed && has_initial_store) Store(initial_store(view.get()), 1);
  }
  if (view && wait == LockWait::kAbandoned) MendSection(*static_cast<MainSegment*>(view.get()));
  if (wait == LockWait::kAcquired || wait == LockWait::kAbandoned) os.ReleaseMutex(lock);
  if (!view) return nullptr;
  Publish(index, std::move(mapping), std::move(view));
  return s.view.load(std::memory_order_relaxed);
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

// Created or opened in one call: nothing is stored in a new record, whose
// zero start means "never swept".
SweepRecord* LibraryState::SweepRecordView() {
  if (SweepRecord* record = sweep_record_.load(std::memory_order_acquire)) return record;
  const std::lock_guard<std::mutex> lock(attach_mutex_);
  if (SweepRecord* record = sweep_record_.load(std::memory_order_relaxed)) return record;
  SectionOs& os = os_.sections;
  bool existed = false;
  UniqueOsHandle mapping =
      OwnHandle(os, os.CreateSection(DRAVOLIN_SWEEP_RECORD_NAME, DRAVOLIN_SWEEP_RECORD_SIZE, &existed));
  if (!mapping) return nullptr;
  UniqueView view = OwnView(os, os.MapSection(mapping.get(), DRAVOLIN_SWEEP_RECORD_SIZE));
  if (!view) return nullptr;
  sweep_record_mapping_ = std::move(mapping);
  sweep_record_view_ = std::move(view);
  auto* record = static_cast<SweepRecord*>(sweep_record_view_.get());
  sweep_record_.store(record, std::memory_order_release);
  return record;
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
