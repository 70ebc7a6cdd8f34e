// Serialises the writers of one section across processes.
//
// The layouts have no lock word and must not change, so each section has a
// named kernel mutex beside it. Every operation that changes a table, a list
// or a text takes it once for the whole operation; readers take nothing, and
// a single aligned 32-bit store (a count refresh, an option slot) needs none.
//
// When the wait times out, the writer changes nothing and the export returns
// its failure value: a writer never writes unlocked. A mutex whose holder
// died is taken over; the dead holder may have left one entry half written,
// which every reader already tolerates because sections are untrusted input.
#pragma once

#include "library_state.h"

namespace dravolin {

// The longest writer holds the lock for a sweep that probes up to 255
// processes (about 80 us each under Wine, 20 ms in all) or for one window
// scan. Two seconds is a hundred times that: a wait this long means that
// the holder is suspended or hung, not busy.
constexpr std::uint32_t kWriterLockTimeoutMs = 2000;

template <typename Layout>
class SectionWriter {
 public:
  // Attaches the section and takes its writer lock; empty on either failure.
  explicit SectionWriter(LibraryState& state) : state_(state) {
    Layout* view = state.Attach<Layout>();
    if (view == nullptr) return;
    const LockWait wait = state.AcquireWriterLock(kIndex);
    if (wait == LockWait::kAcquired || wait == LockWait::kAbandoned) view_ = view;
  }
  ~SectionWriter() {
    if (view_ != nullptr) state_.ReleaseWriterLock(kIndex);
  }
  SectionWriter(const SectionWriter&) = delete;
  SectionWriter& operator=(const SectionWriter&) = delete;

  explicit operator bool() const { return view_ != nullptr; }
  Layout* operator->() const { return view_; }
  Layout& operator*() const { return *view_; }
  Layout* get() const { return view_; }

 private:
  static constexpr SectionIndex kIndex = SectionTraits<Layout>::kIndex;
  LibraryState& state_;
  Layout* view_ = nullptr;
};

}  // namespace dravolin
