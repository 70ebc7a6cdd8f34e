// Attaching a process to the shared sections.
#include <cstring>

#include "library_state.h"
#include "sections/section_writer.h"
#include "sections/shared_memory.h"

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

// Indexed by SectionIndex, so the order here must follow that enumeration; a swapped pair would
// attach a section under another's name and size.
constexpr SectionInfo kSections[kSectionCount] = {
    InfoOf<MainSegment>(), InfoOf<ExceptSegment>(), InfoOf<QmvSegment>(), InfoOf<AdminLogSegment>()};

}  // namespace

LibraryState::~LibraryState() {
  for (AttachedSection& s : sections_) {
    if (void* view = s.view.load()) os_.UnmapSection(view);
  }
}

// The first load answers without the mutex once a view is published. The second, under the mutex,
// catches a thread that attached while this one waited, so a section is mapped once. Null means
// that both opening and creating failed; the next call tries again.
void* LibraryState::AttachSection(SectionIndex index) {
  AttachedSection& s = sections_[index];
  if (void* view = s.view.load(std::memory_order_acquire)) return view;
  std::lock_guard<std::mutex> lock(attach_mutex_);
  if (s.view.load(std::memory_order_relaxed) == nullptr && !OpenSection(index)) CreateSection(index);
  return s.view.load(std::memory_order_relaxed);
}

bool LibraryState::OpenSection(SectionIndex index) {
  const SectionInfo& info = kSections[index];
  UniqueOsHandle mapping(os_, os_.OpenSection(info.name));
  if (!mapping) return false;
  void* view = os_.MapSection(mapping.get(), info.size);
  if (view == nullptr) return false;
  // The handle moves into the table only after the map succeeded; on the early returns the local
  // owner still holds it.
  sections_[index].mapping = std::move(mapping);
  sections_[index].view.store(view, std::memory_order_release);
  return true;
}

bool LibraryState::CreateSection(SectionIndex index) {
  const SectionInfo& info = kSections[index];
  bool existed = false;
  UniqueOsHandle mapping(os_, os_.CreateSection(info.name, info.size, &existed));
  if (!mapping) return false;
  void* view = os_.MapSection(mapping.get(), info.size);
  if (view == nullptr) return false;
  // Another process may have created it between our open and our create;
  // its contents are then live and kept.
  if (!existed) {
    std::memset(view, 0, info.size);
    if (index == kMainSection) Store(static_cast<MainSegment*>(view)->DefaultProtect, 1);
  }
  sections_[index].mapping = std::move(mapping);
  // Stored last, with release order: a thread that loads the pointer with acquire also sees the
  // initial values written above.
  sections_[index].view.store(view, std::memory_order_release);
  return true;
}

// Answers 0 both when the section is released and when it is kept because ProtectCount is above 0;
// 1 means that no view was held or the unmap failed, and then the view and handle stay as they
// were.
std::int32_t LibraryState::CloseMainSection() {
  std::lock_guard<std::mutex> lock(attach_mutex_);
  AttachedSection& s = sections_[kMainSection];
  void* view = s.view.load(std::memory_order_relaxed);
  if (view == nullptr) return 1;
  if (Load(static_cast<MainSegment*>(view)->ProtectCount) > 0) return 0;
  if (!os_.UnmapSection(view)) return 1;
  s.view.store(nullptr, std::memory_order_release);
  s.mapping.reset();
  return 0;
}

// The mutex is created on first use and kept for later calls; a failed creation is retried by the
// next one. The wait happens outside attach_mutex_, so a slow writer in another process does not
// block this process's threads from attaching.
LockWait LibraryState::AcquireWriterLock(SectionIndex index) {
  AttachedSection& s = sections_[index];
  OsHandle mutex;
  {
    std::lock_guard<std::mutex> lock(attach_mutex_);
    if (!s.writer_lock) s.writer_lock = UniqueOsHandle(os_, os_.CreateNamedMutex(kSections[index].lock_name));
    mutex = s.writer_lock.get();
  }
  if (mutex == 0) return LockWait::kFailed;
  return os_.WaitMutex(mutex, kWriterLockTimeoutMs);
}

void LibraryState::ReleaseWriterLock(SectionIndex index) {
  os_.ReleaseMutex(sections_[index].writer_lock.get());
}

}  // namespace dravolin
