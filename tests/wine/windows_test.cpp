// Protected processes and their windows, with real processes and windows.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "dravolin/results.h"
#include "harness.h"
#include "stress_plan.h"
#include "test_window.h"

namespace wine_test {
namespace {

using AddFn = int32_t(uint32_t, int32_t);
using HwndFn = int32_t(void*);
using IntFn = int32_t();
using NameFn = int32_t(const char*);
using ShareFn = MainSegment*();

// Checks which windows the library records for registered processes, by calling its exports and
// then reading the entries directly from the shared main segment. WindowChild supplies processes
// whose windows are already set up when its constructor returns, and WindowsOf enumerates the same
// windows independently to work out which one should have been recorded. In these tests an entry
// made by AddDepend's scan has Kind 6 and one made by AddDependHwnd has Kind 2.
struct Library {
  // Must stay the first member: the initializers below run in declaration order and look their
  // functions up in it.
  Dravolin dll;
  AddFn* AddDepend = dll.Get<AddFn>("AddDepend");
  AddFn* DelDepend = dll.Get<AddFn>("DelDepend");
  HwndFn* AddDependHwnd = dll.Get<HwndFn>("AddDependHwnd");
  HwndFn* DelDependHwnd = dll.Get<HwndFn>("DelDependHwnd");
  IntFn* Q_SetProtectFlag = dll.Get<IntFn>("Q_SetProtectFlag");
  IntFn* Q_GetProtectCount = dll.Get<IntFn>("Q_GetProtectCount");
  NameFn* InsertExceptProcess = dll.Get<NameFn>("InsertExceptProcess");
  // The second pair of parentheses calls the export at once, so this holds the segment and not the
  // function.
  MainSegment* main = dll.Get<ShareFn>("Q_GetShareData")();
};

// Entries store a window as 32 bits. Windows keeps the significant part of a handle within them,
// so the narrowing loses nothing on 64-bit.
uint32_t Handle32(HWND w) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(w)); }

struct WindowsOfContext {
  uint32_t pid;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectWindowOf(HWND w, LPARAM p) {
  auto* c = reinterpret_cast<WindowsOfContext*>(p);
  DWORD owner = 0;
  GetWindowThreadProcessId(w, &owner);
  if (c->pid == 0xFFFFFFFFu || owner == c->pid) c->found.push_back(w);
  // TRUE asks for the next window; FALSE would end the enumeration after the first.
  return TRUE;
}

// Top-level windows of a process (of all for 0xFFFFFFFF) in enumeration order.
std::vector<HWND> WindowsOf(uint32_t pid) {
  WindowsOfContext ctx{pid, {}};
  // EnumWindows returns only after the last callback, so passing the address of a local is fine.
  // The order is kept because the tests pick the first visible window from it.
  EnumWindows(CollectWindowOf, reinterpret_cast<LPARAM>(&ctx));
  return ctx.found;
}

// A child that does `setup`, then reports and waits until the test ends.
struct WindowChild {
  // Both events are created before the child starts, so they exist when it signals or waits.
  // EventName is called again for the command line and has to give the same name for the same tag.
  explicit WindowChild(const std::string& setup, const char* tag)
      : ready(EventName(tag)),
        finish(EventName((std::string(tag) + ".end").c_str())),
        child(setup + " signal " + EventName(tag) + " wait " + EventName((std::string(tag) + ".end").c_str())) {
    // An EXPECT, because an ASSERT cannot return from a constructor; the test goes on after a
    // failure here.
    EXPECT_TRUE(ready.WaitFor()) << setup;
  }
  ~WindowChild() {
    // The child waits for this event, so setting it must come before the wait for its end.
    finish.Set();
    child.Wait();
  }
  Event ready, finish;
  Child child;
};

HWND OwnWindow() { return NewTestWindow(false); }

TEST(Windows, ProcessWithoutVisibleWindowsRecordsNothing) {
  Library lib;
  WindowChild none("", "none");
  WindowChild hidden("windows 2 hidden", "hidden");
  ASSERT_EQ(lib.AddDepend(none.child.pid(), 1), DRAVOLIN_OK);
  ASSERT_EQ(lib.AddDepend(hidden.child.pid(), 1), DRAVOLIN_OK);
  // Neither the process without windows nor the one with two hidden windows leaves an entry, yet
  // the count below is 2: registration does not depend on finding a window.
  EXPECT_EQ(lib.main->DependWindowCount, 0);
  EXPECT_EQ(lib.Q_GetProtectCount(), 2) << "both registered all the same";
}

TEST(Windows, OwnedPopupRecordsItsOwner) {
  Library lib;
  WindowChild c("popup", "popup");
  const auto windows = WindowsOf(c.child.pid());
  HWND popup = nullptr;
  for (HWND w : windows)
    if (IsWindowVisible(w)) {
      popup = w;
      break;
    }
  ASSERT_NE(popup, nullptr);
  ASSERT_EQ(lib.AddDepend(c.child.pid(), 1), DRAVOLIN_OK);
  const auto entries = EntriesOf(lib.main, c.child.pid());
  ASSERT_EQ(entries.size(), 1u);
  // For an owned popup GetParent returns the owner, so the entry must name that window and not the
  // visible popup itself.
  EXPECT_EQ(entries[0]->Window, Handle32(GetParent(popup)));
  EXPECT_EQ(entries[0]->Kind, 6);
}

TEST(Windows, OnlyTheFirstOfSeveralVisibleWindowsAndByteExactEntry) {
  Library lib;
  WindowChild c("windows 3 visible", "several");
  HWND first = nullptr;
  for (HWND w : WindowsOf(c.child.pid()))
    if (IsWindowVisible(w)) {
      first = w;
      break;
    }
  ASSERT_EQ(lib.AddDepend(c.child.pid(), 4), DRAVOLIN_OK);
  ASSERT_EQ(lib.main->DependWindowCount, 1);
  // Zeroed first, so the byte comparison also requires every field not set here to be zero.
  DependWindowEntry expected{};
  expected.ProcessId = c.child.pid();
  expected.Kind = 6;
  expected.Window = Handle32(first);
  EXPECT_EQ(std::memcmp(&lib.main->DependWindowEntries[0], &expected, sizeof expected), 0);
}

TEST(Windows, KindTwoEntryIsKeptAndDelDependRemovesEveryEntryOfTheProcess) {
  Library lib;
  WindowChild c("windows 2 visible", "kinds");
  const auto windows = WindowsOf(c.child.pid());
  ASSERT_GE(windows.size(), 2u);
  for (HWND w : windows) ASSERT_EQ(lib.AddDependHwnd(w), DRAVOLIN_OK);
  ASSERT_EQ(lib.AddDepend(c.child.pid(), 1), DRAVOLIN_OK);
  auto entries = EntriesOf(lib.main, c.child.pid());
  ASSERT_EQ(entries.size(), windows.size()) << "the scan's window was already recorded";
  for (const auto* e : entries) EXPECT_EQ(e->Kind, 2);
  EXPECT_EQ(lib.DelDepend(c.child.pid(), 1), DRAVOLIN_NOT_REGISTERED);
  EXPECT_TRUE(EntriesOf(lib.main, c.child.pid()).empty());
}

// Process id 0xFFFFFFFF stands for every process: its registration records
// the first visible top-level window of the whole enumeration (or that
// window's owner) under 0xFFFFFFFF, and DelDepend removes exactly that.
TEST(Windows, EveryProcessIdRecordsTheFirstVisibleWindowOfAll) {
  Library lib;
  constexpr uint32_t kEveryProcess = 0xFFFFFFFFu;
  ASSERT_EQ(lib.main->DefaultProtect, 1);
  HWND own = NewTestWindow(true);
  ASSERT_NE(own, nullptr);
  HWND first = nullptr;
  for (HWND w : WindowsOf(kEveryProcess))
    if (IsWindowVisible(w)) {
      first = w;
      break;
    }
  ASSERT_NE(first, nullptr);
  const HWND target = GetParent(first) != nullptr ? GetParent(first) : first;
  HWND hidden = OwnWindow();
  ASSERT_EQ(lib.AddDependHwnd(hidden), DRAVOLIN_OK);  // an entry of this process's own id, which must stay
  ASSERT_EQ(lib.AddDepend(kEveryProcess, 3), DRAVOLIN_OK);
  const auto entries = EntriesOf(lib.main, kEveryProcess);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]->Window, Handle32(target));
  EXPECT_EQ(entries[0]->Kind, 6);
  EXPECT_EQ(lib.DelDepend(kEveryProcess, 0), DRAVOLIN_NOT_REGISTERED);
  EXPECT_TRUE(EntriesOf(lib.main, kEveryProcess).empty());
  EXPECT_EQ(EntriesOf(lib.main, GetCurrentProcessId()).size(), 1u);
  DestroyWindow(own);
  DestroyWindow(hidden);
}

TEST(Windows, DestroyedWindowsSlotIsReclaimedAndFullTableAnswers105) {
  Library lib;
  HWND doomed = OwnWindow();
  ASSERT_EQ(lib.AddDependHwnd(doomed), DRAVOLIN_OK);
  DestroyWindow(doomed);
  std::vector<HWND> live;
  for (int i = 0; i < 100; ++i) {
    live.push_back(OwnWindow());
    ASSERT_EQ(lib.AddDependHwnd(live.back()), DRAVOLIN_OK) << i;
  }
  EXPECT_EQ(lib.main->DependWindowEntries[0].Window, Handle32(live[0])) << "slot 0 reclaimed";
  EXPECT_EQ(lib.main->DependWindowCount, 100);
  EXPECT_EQ(lib.AddDependHwnd(OwnWindow()), DRAVOLIN_WINDOW_TABLE_FULL);
  EXPECT_EQ(lib.DelDependHwnd(nullptr), DRAVOLIN_NULL_WINDOW);
  EXPECT_EQ(lib.AddDependHwnd(nullptr), DRAVOLIN_NULL_WINDOW);
}

TEST(Windows, EndedChildIsCountedUntilTheSweep) {
  Library lib;
  {
    Child c("register 5");
    ASSERT_EQ(c.Wait(), 0);
  }
  // The child has ended but is still counted. Q_SetProtectFlag then sweeps it out and answers 0,
  // so the count has to be read before that call.
  EXPECT_EQ(lib.Q_GetProtectCount(), 1);
  EXPECT_EQ(lib.Q_SetProtectFlag(), 0);
  EXPECT_EQ(lib.Q_GetProtectCount(), 0);
}

TEST(Windows, ExceptListedExecutableGetsNoProtection) {
  Library lib;
  // With this process registered, the first child shows the result without a list entry; only the
  // insertion comes between it and the second.
  ASSERT_EQ(lib.AddDepend(GetCurrentProcessId(), 1), DRAVOLIN_OK);
  {
    Child protected_child("protect-flag 1");
    EXPECT_EQ(protected_child.Wait(), 0);
  }
  // Given in capitals on purpose: the match with the child's image name must ignore case.
  ASSERT_EQ(lib.InsertExceptProcess("DRAVOLIN_CHILD.EXE"), DRAVOLIN_OK);
  Child exempt("protect-flag 0");
  EXPECT_EQ(exempt.Wait(), 0);
}

}  // namespace
}  // namespace wine_test
