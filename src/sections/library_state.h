// Everything one process keeps: its views of the four sections with their
// mapping handles and writer locks, the two protect-flag caches, its own
// executable path and its lowering tables. The DLL has exactly one; host
// tests hold several against one simulated kernel, each standing in for a
// process.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "common/ansi_case.h"
#include "common/process_watch.h"
#include "common/throttle.h"
#include "platform/platform.h"
#include "platform/unique_handle.h"
#include "sections/first_attach.h"
#include "sections/section_traits.h"

namespace dravolin {

enum class ViewMode { kAttach, kHeldOnly };

class LibraryState {
 public:
  explicit LibraryState(const Platform& platform)
      : protect_watch(platform.processes), qmv_watch(platform.processes), os_(platform), ansi_case_(platform.locale) {}
  ~LibraryState() = default;  // releases the views, as the end of the process would
  LibraryState(const LibraryState&) = delete;
  LibraryState& operator=(const LibraryState&) = delete;

  const Platform& os() const { return os_; }

  // A call's use of a section's view; see SectionView, which pairs them.
  // Enter answers the view (attaching it in kAttach mode: open, else create
  // and initialise) or null, and a non-null answer must be left once.
  // The fast paths are inline: a call that finds its view takes no lock and
  // makes no call.
  void* EnterView(SectionIndex index, ViewMode mode) {
    if (index != kMainSection) {
      if (void* view = sections_[index].view.load(std::memory_order_acquire)) return view;
      return EnterSlow(index, mode);
    }
    // The main view can be released, so a call counts itself in before it
    // reads the pointer; an unmap happens only at a count of zero.
    const std::uint32_t before = main_use_.fetch_add(kUser, std::memory_order_acquire);
    if ((before & kUnmapping) == 0) {
      if (void* view = sections_[kMainSection].view.load(std::memory_order_acquire)) return view;
    }
    return EnterSlow(index, mode);
  }
  void LeaveView(SectionIndex index) {
    if (index != kMainSection) return;
    const std::uint32_t before = main_use_.fetch_sub(kUser, std::memory_order_acq_rel);
    if (before == (kUser | kCloseRequested)) LeaveLast();  // the last call out, after a close was asked for
  }

  // The view as a pointer that outlives the call, valid until
  // CloseMainSection releases it: read-only, for looking.
  template <typename Layout>
  const Layout* Attach() {
    return static_cast<const Layout*>(Escape(SectionTraits<Layout>::kIndex, ViewMode::kAttach));
  }
  template <typename Layout>
  const Layout* Held() {
    return static_cast<const Layout*>(Escape(SectionTraits<Layout>::kIndex, ViewMode::kHeldOnly));
  }
  // The writable pointers that the contract hands to callers, who read and
  // write the layout in place (Q_GetShareData, GetQAdminLog's records).
  template <typename Layout>
  Layout* AttachForCaller() {
    return static_cast<Layout*>(Escape(SectionTraits<Layout>::kIndex, ViewMode::kAttach));
  }

  // Releases the main view unless protected processes are counted; while
  // other threads are inside calls on it, the last of them releases it.
  std::int32_t CloseMainSection();

  // The writer lock of a section; see SectionWriter for its rules.
  LockWait AcquireWriterLock(SectionIndex index);
  void ReleaseWriterLock(SectionIndex index);

  // The host executable's full path, looked up at first use; empty when
  // that failed (the next call tries again).
  const char* OwnModulePath();
  AnsiCase& ansi_case() { return ansi_case_; }

  // The throttled protect-flag queries' own per-process state (protect/).
  ProtectFlagCache protect_flag_cache;
  ProtectFlagCache qmv_protect_flag_cache;
  // The sweeps' held handles, one set per table of process ids.
  ProcessWatch protect_watch;
  ProcessWatch qmv_watch;

 private:
  struct AttachedSection {
    std::atomic<void*> view{nullptr};  // read without a lock by every call
    UniqueView mapped;
    UniqueOsHandle mapping;
    std::atomic<OsHandle> lock_handle{0};  // writer_lock's value, read without a lock
    UniqueOsHandle writer_lock;
  };

  // The main view's use count: calls in flight (kUser each), a close asked
  // for, and an unmap under way. Only the main view is ever released.
  static constexpr std::uint32_t kCloseRequested = 1;
  static constexpr std::uint32_t kUnmapping = 2;
  static constexpr std::uint32_t kUser = 4;

  void* Escape(SectionIndex index, ViewMode mode) {
    void* view = EnterView(index, mode);
    if (view != nullptr) LeaveView(index);
    return view;
  }
  void* EnterSlow(SectionIndex index, ViewMode mode);
  void LeaveLast();
  // Under attach_mutex_:
  struct Mapped;
  Mapped OpenMapped(SectionIndex index);
  Mapped CreateMapped(SectionIndex index);
  void* AttachSection(SectionIndex index);
  void* AttachMainSection();
  LockWait WaitMainWriterLock(OsHandle* lock);
  UniqueOsHandle HaveReadyEvent(const Mapped& m, FirstAttachFacts* facts);
  void ApplyFirstAttach(const FirstAttachSteps& steps, MainSegment& main, OsHandle ready);
  OsHandle WriterLockHandle(SectionIndex index);
  void Publish(SectionIndex index, UniqueOsHandle mapping, UniqueView view);
  std::int32_t UnmapMainIfUnused();  // under attach_mutex_

  Platform os_;
  AnsiCase ansi_case_;
  // Attaching, releasing, opening a writer lock and finding the module path
  // happen under this lock; the calls that find a view take nothing.
  std::mutex attach_mutex_;
  AttachedSection sections_[kSectionCount];
  // The main section's ready event, held while the main section is; declared
  // after the sections, so that it is released before them.
  UniqueOsHandle main_ready_;
  std::atomic<std::uint32_t> main_use_{0};
  char own_module_path_[kModulePathCapacity] = {};
  std::atomic<bool> own_module_path_ready_{false};
};

}  // namespace dravolin
