// How a call uses a section: SectionView for a call's use of its view,
// SectionWriter for a writer, which also holds the section's writer lock.
//
// The layouts have no lock word and must not change, so each section has a
// named kernel mutex beside it. Every operation that changes a table, a list
// or a text takes it once, for its table writes only; readers take nothing,
// and a single aligned 32-bit store (a count refresh, an option slot) needs
// none. When the wait times out, the writer changes nothing and the export
// answers its failure value: a writer never writes unlocked. An operation
// that needs two locks takes them in SectionIndex order. A mutex whose
// holder died is taken over, after the section is mended (integrity.h).
//
// The calls about processes, windows and the locale are made before the
// lock, with one exception: before a slot or record is freed because its
// process was found gone, an id that no held handle pins is confirmed gone
// under the lock (GoneProcesses::Confirmed: an open and a zero-time wait per
// id, no other wait), as a new process may have taken it since the probe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

#include "common/untrusted_fields.h"
#include "dravolin/results.h"
#include "sections/integrity.h"
#include "sections/library_state.h"

namespace dravolin {

// A reader's use of a view: the layout is const, so that a table write
// outside the writer lock does not compile. The few documented lock-free
// stores go through StoreWithoutLock.
template <typename Layout>
class SectionView {
 public:
  explicit SectionView(LibraryState& state, ViewMode mode = ViewMode::kAttach)
      : state_(state), view_(static_cast<Layout*>(state.EnterView(kIndex, mode))) {}
  ~SectionView() {
    if (view_ != nullptr) state_.LeaveView(kIndex);
  }
  SectionView(const SectionView&) = delete;
  SectionView& operator=(const SectionView&) = delete;

  explicit operator bool() const { return view_ != nullptr; }
  const Layout* operator->() const { return view_; }
  const Layout& operator*() const { return *view_; }
  const Layout* get() const { return view_; }

 private:
  template <typename L>
  friend class SectionWriter;
  template <typename L, typename Select>
  friend void StoreWithoutLock(const SectionView<L>& view, Select select, std::int32_t value);

  static constexpr SectionIndex kIndex = SectionTraits<Layout>::kIndex;
  LibraryState& state_;
  Layout* view_;
};

// The lock-free writes: one aligned 32-bit store of a field of the view that
// no table operation reads and writes back (a count refresh, Q_SetPiece,
// SetDefaultProtect, an option slot, a policy value). A single store cannot
// be torn or interleaved, so these take no lock; this is the one place a
// reader's view is written through. `select` names the field of the view's
// own layout: a member pointer, or a callable from the layout to the field.
template <typename Layout, typename Select>
void StoreWithoutLock(const SectionView<Layout>& view, Select select, std::int32_t value) {
  std::int32_t& field = std::invoke(select, *view.view_);
  Store(field, value);
}

template <typename Layout>
class SectionWriter {
 public:
  // Attaches the section (or, in kHeldOnly mode, uses the view the process
  // holds) and takes its writer lock; empty on either failure.
  explicit SectionWriter(LibraryState& state, ViewMode mode = ViewMode::kAttach) : state_(state) {
    own_view_.emplace(state, mode);
    view_ = own_view_->view_;
    Lock();
  }
  // Takes the writer lock for a view the caller holds, and keeps for longer.
  explicit SectionWriter(const SectionView<Layout>& view) : state_(view.state_), view_(view.view_) { Lock(); }
  ~SectionWriter() {
    if (locked_) state_.ReleaseWriterLock(kIndex);
  }
  SectionWriter(const SectionWriter&) = delete;
  SectionWriter& operator=(const SectionWriter&) = delete;

  explicit operator bool() const { return locked_; }
  Layout* operator->() const { return view_; }
  Layout& operator*() const { return *view_; }
  Layout* get() const { return view_; }

 private:
  static constexpr SectionIndex kIndex = SectionTraits<Layout>::kIndex;

  void Lock() {
    if (view_ == nullptr) return;
    const LockWait wait = state_.AcquireWriterLock(kIndex);
    if (wait == LockWait::kAbandoned) MendSection(*view_);
    locked_ = wait == LockWait::kAcquired || wait == LockWait::kAbandoned;
  }

  LibraryState& state_;
  std::optional<SectionView<Layout>> own_view_;
  Layout* view_ = nullptr;
  bool locked_ = false;
};

// The one sequence of the text setters: attach (every export attaches before
// it looks at its arguments), refuse a null text with DRAVOLIN_FAILED and an
// over-long one with `too_long` (a cut text would name something else), then
// store it whole under the writer lock. field(layout) names the text field.
template <typename Layout, typename Field>
std::int32_t WriteTextField(LibraryState& state, const char* text, std::int32_t too_long, Field field) {
  using Target = std::remove_reference_t<decltype(field(std::declval<Layout&>()))>;
  constexpr std::size_t kSize = std::extent_v<Target>;
  const SectionView<Layout> view(state);
  if (!view || text == nullptr) return DRAVOLIN_FAILED;
  if (!FitsField<kSize>(text)) return too_long;
  const SectionWriter<Layout> writer(view);
  if (!writer) return DRAVOLIN_FAILED;
  StoreText(field(*writer), text);
  return DRAVOLIN_OK;
}

}  // namespace dravolin
