// Everything one process keeps: its views of the four sections with their
// mapping handles and writer locks, the two protect-flag caches, and its own
// executable path. The DLL has exactly one; host tests hold several against
// one simulated kernel, each standing in for a process.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/os.h"
#include "platform/unique_handle.h"
#include "sections/section_traits.h"

namespace dravolin {

// A per-process cache of a throttled query. Any thread may evaluate; the
// fields are atomic so that racing threads at worst evaluate once more.
struct ProtectFlagCache {
  std::atomic<std::int32_t> flag{1};
  std::atomic<std::uint32_t> last_tick{0};
  std::atomic<bool> evaluated{false};  // a tick of 0 is a real tick, so it cannot mean "never"
};

class LibraryState {
 public:
  explicit LibraryState(Os& os) : os_(os) {}
  ~LibraryState();  // releases the views, as the end of the process would
  LibraryState(const LibraryState&) = delete;
  LibraryState& operator=(const LibraryState&) = delete;

  Os& os() { return os_; }

  // The process's view of a section: held, else opened, else created and
  // initialised; null when neither open nor create succeeds.
  template <typename Layout>
  Layout* Attach() {
    return static_cast<Layout*>(AttachSection(SectionTraits<Layout>::kIndex));
  }

  // The view the process already holds, without attaching.
  template <typename Layout>
  Layout* Held() const {
    return static_cast<Layout*>(sections_[SectionTraits<Layout>::kIndex].view.load(std::memory_order_acquire));
  }

  // Releases the main view unless protected processes are counted.
  std::int32_t CloseMainSection();

  // The writer lock of a section; see SectionWriter for its rules.
  LockWait AcquireWriterLock(SectionIndex index);
  void ReleaseWriterLock(SectionIndex index);

  ProtectFlagCache protect_flag_cache;
  ProtectFlagCache qmv_protect_flag_cache;
  char own_module_path[2048] = {};

 private:
  // The view is read without a lock on every call; attaching, releasing and
  // opening the writer lock happen under attach_mutex_, so two threads never
  // map the same section twice.
  struct AttachedSection {
    std::atomic<void*> view{nullptr};
    UniqueOsHandle mapping;
    UniqueOsHandle writer_lock;
  };

  void* AttachSection(SectionIndex index);
  bool OpenSection(SectionIndex index);
  bool CreateSection(SectionIndex index);

  Os& os_;
  std::mutex attach_mutex_;
  AttachedSection sections_[kSectionCount];
};

}  // namespace dravolin
