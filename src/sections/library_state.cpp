#include "sections/library_state.h"

#include <cstring>

#include "dravolin/results.h"
#include "sections/untrusted_fields.h"

namespace dravolin {
namespace {

struct SectionInfo {
  const char* name;
  const char* lock_name;
  std::uint32_t size;
};

template <typename Layout>
constexpr SectionInfo InfoOf() {
  return {SectionTraits<Layout>::kName, SectionTraits<Layout>::kLockName, SectionTraits<Layout>::kSize};
}

constexpr SectionInfo kSections[kSectionCount] = {InfoOf<MainSegment>(), InfoOf<ExceptSegment>(), InfoOf<QmvSegment>(),
                                                  InfoOf<AdminLogSegment>()};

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

void* LibraryState::AttachSection(SectionIndex index) {
  void* view = sections_[index].view.load(std::memory_order_relaxed);
  if (view == nullptr && (OpenSection(index) || CreateSection(index)))
    view = sections_[index].view.load(std::memory_order_relaxed);
  return view;
}

bool LibraryState::OpenSection(SectionIndex index) {
  const SectionInfo& info = kSections[index];
  UniqueOsHandle mapping = OwnHandle(os_.sections, os_.sections.OpenSection(info.name));
  if (!mapping) return false;
  UniqueView view = OwnView(os_.sections, os_.sections.MapSection(mapping.get(), info.size));
  if (!view) return false;
  Publish(index, std::move(mapping), std::move(view));
  return true;
}

bool LibraryState::CreateSection(SectionIndex index) {
  const SectionInfo& info = kSections[index];
  bool existed = false;
  UniqueOsHandle mapping = OwnHandle(os_.sections, os_.sections.CreateSection(info.name, info.size, &existed));
  if (!mapping) return false;
  UniqueView view = OwnView(os_.sections, os_.sections.MapSection(mapping.get(), info.size));
  if (!view) return false;
  // Another process may have created it between our open and our create;
  // its contents are then live and kept.
  if (!existed) {
    std::memset(view.get(), 0, info.size);
    if (index == kMainSection) Store(static_cast<MainSegment*>(view.get())->DefaultProtect, 1);
  }
  Publish(index, std::move(mapping), std::move(view));
  return true;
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

LockWait LibraryState::AcquireWriterLock(SectionIndex index) {
  AttachedSection& s = sections_[index];
  OsHandle mutex = s.lock_handle.load(std::memory_order_acquire);
  if (mutex == 0) {
    const std::lock_guard<std::mutex> lock(attach_mutex_);
    if (!s.writer_lock) {
      s.writer_lock = OwnHandle(os_.sections, os_.sections.CreateNamedMutex(kSections[index].lock_name));
      s.lock_handle.store(s.writer_lock.get(), std::memory_order_release);
    }
    mutex = s.writer_lock.get();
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
        os_.processes.ModulePath(Module::kExecutable, own_module_path_, sizeof own_module_path_))
      own_module_path_ready_.store(true, std::memory_order_release);
  }
  return own_module_path_;
}

}  // namespace dravolin
