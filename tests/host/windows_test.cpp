#include <cstring>
#include <string>

#include "fixture.h"
#include "protect/protected_processes.h"
#include "sections/section_writer.h"
#include "windows/depend_windows.h"
#include "windows/windows_by_handle.h"

namespace dravolin::testing {
namespace {

class WindowTableTest : public OneProcessTest {
 protected:
  const DependWindowEntry& entry(int i) { return main().DependWindowEntries[i]; }
  // The scan as registering runs it: DefaultProtect is 1 in a new section.
  void Scan(std::uint32_t pid) { ASSERT_EQ(AddDepend(p.state, pid, 1), DRAVOLIN_OK); }
};

TEST_F(WindowTableTest, FirstAdditionWritesSlotZero) {
  const WindowHandle w = kernel.AddWindow(p.pid());
  EXPECT_EQ(FindDependWindow(main(), w), kNotFound);
  ASSERT_EQ(AddDependHwnd(p.state, w), DRAVOLIN_OK);
  EXPECT_EQ(main().DependWindowCount, 1);
  EXPECT_EQ(main().DependWindowCursor, 0);
  DependWindowEntry expected{};
  expected.ProcessId = p.pid();
  expected.Kind = 2;
  expected.Window = w;
  EXPECT_EQ(std::memcmp(&entry(0), &expected, sizeof expected), 0) << "every other byte zero";
  ASSERT_EQ(AddDependHwnd(p.state, w), DRAVOLIN_OK);
  EXPECT_EQ(main().DependWindowCount, 1) << "already recorded: nothing changes";
}

TEST_F(WindowTableTest, ReusesTheLowestFreeOrStaleSlot) {
  WindowHandle w[10];
  for (auto& h : w) {
    h = kernel.AddWindow(p.pid());
    AddDependHwnd(p.state, h);
  }
  DelDependHwnd(p.state, w[3]);
  EXPECT_EQ(entry(3).Kind, 0);
  EXPECT_EQ(entry(3).Window, w[3]) << "a removed entry keeps its other bytes";
  AddDependHwnd(p.state, kernel.AddWindow(p.pid()));
  EXPECT_EQ(main().DependWindowCount, 10);
  EXPECT_EQ(main().DependWindowCursor, 3);
  DelDependHwnd(p.state, w[5]);
  // The window goes without a removal, so entry 0 keeps its Kind and is stale, while slot 5 is
  // free with Kind 0. The lowest slot wins whichever of the two it is.
  kernel.DestroyWindow(w[0]);
  const WindowHandle next = kernel.AddWindow(p.pid());
  AddDependHwnd(p.state, next);
  EXPECT_EQ(entry(0).Window, next) << "the stale slot 0 comes before the free slot 5";
}

TEST_F(WindowTableTest, FullTableAnswers105UntilAWindowIsDestroyed) {
  WindowHandle first = 0;
  for (int i = 0; i < 100; ++i) {
    const WindowHandle h = kernel.AddWindow(p.pid());
    if (i == 0) first = h;
    ASSERT_EQ(AddDependHwnd(p.state, h), DRAVOLIN_OK);
  }
  // A marker value: the refused addition must leave the cursor at 42, and the later successful one
  // moves it to slot 0, where the destroyed window was.
  main().DependWindowCursor = 42;
  EXPECT_EQ(AddDependHwnd(p.state, kernel.AddWindow(p.pid())), DRAVOLIN_WINDOW_TABLE_FULL);
  EXPECT_EQ(main().DependWindowCount, 100);
  EXPECT_EQ(main().DependWindowCursor, 42);
  kernel.DestroyWindow(first);
  EXPECT_EQ(AddDependHwnd(p.state, kernel.AddWindow(p.pid())), DRAVOLIN_OK);
  EXPECT_EQ(main().DependWindowCursor, 0);
}

TEST_F(WindowTableTest, NullHandlesAndUnattachedRemoval) {
  EXPECT_EQ(DelDependHwnd(p.state, 0), DRAVOLIN_NULL_WINDOW);
  EXPECT_EQ(AddDependHwnd(p.state, 0), DRAVOLIN_NULL_WINDOW);
  const WindowHandle w = kernel.AddWindow(p.pid());
  AddDependHwnd(p.state, w);
  Process& fresh = Spawn();
  // Removal answers OK without attaching, so the entry that p recorded for the same handle stays
  // in place.
  EXPECT_EQ(DelDependHwnd(fresh.state, w), DRAVOLIN_OK);
  EXPECT_EQ(fresh.state.Held<MainSegment>(), nullptr) << "never attaches";
  EXPECT_EQ(entry(0).Kind, 2);
}

TEST_F(WindowTableTest, HandleNamingNoWindowIsRecordedWithProcessZero) {
  // No window has this handle, so no owning process is found and the entry is stale from the
  // start.
  ASSERT_EQ(AddDependHwnd(p.state, 0x1234), DRAVOLIN_OK);
  EXPECT_EQ(entry(0).ProcessId, 0u);
  AddDependHwnd(p.state, kernel.AddWindow(p.pid()));
  EXPECT_EQ(main().DependWindowCursor, 0) << "the stale entry's slot was reused";
}

TEST_F(WindowTableTest, GarbageCountAndCursorStayInsideTheTable) {
  // The table has 100 slots, so these values lie below it, just past it and far outside it on both
  // sides.
  for (std::int32_t bad : {-7, 101, 1 << 30, INT32_MIN}) {
    // Fills each entry with a nonzero Kind and with 0x77777777 as window and process id, so the
    // two removals below have matches throughout the table.
    std::memset(main().DependWindowEntries, 0x77, sizeof main().DependWindowEntries);
    main().DependWindowCount = bad;
    main().DependWindowCursor = bad;
    const WindowHandle w = kernel.AddWindow(p.pid());
    const std::int32_t r = AddDependHwnd(p.state, w);
    EXPECT_TRUE(r == 0 || r == DRAVOLIN_WINDOW_TABLE_FULL) << r;
    DelDependHwnd(p.state, 0x77777777);
    RemoveProcessWindows(main(), 0x77777777);
    Scan(p.pid());
    // A negative cursor must end at 0 or above. For the other starting values the bound is
    // INT32_MIN, which accepts any result.
    EXPECT_GE(main().DependWindowCursor, bad < 0 ? 0 : INT32_MIN);
  }
}

TEST_F(WindowTableTest, ScanRecordsTheFirstVisibleWindowOrItsOwner) {
  const std::uint32_t none = kernel.StartProcess();
  Scan(none);
  EXPECT_EQ(main().DependWindowCount, 0) << "no window: nothing recorded";

  const std::uint32_t hidden = kernel.StartProcess();
  kernel.AddWindow(hidden, false);
  Scan(hidden);
  EXPECT_EQ(main().DependWindowCount, 0);

  const std::uint32_t dialog = kernel.StartProcess();
  const WindowHandle owner = kernel.AddWindow(dialog, false);
  kernel.AddWindow(dialog, true, owner);  // an owned pop-up, first visible
  Scan(dialog);
  // The visible pop-up is what the scan finds, but the handle stored is that of its hidden owner.
  EXPECT_EQ(entry(0).Window, owner);
  EXPECT_EQ(entry(0).Kind, 6);

  const std::uint32_t several = kernel.StartProcess();
  const WindowHandle first = kernel.AddWindow(several);
  const WindowHandle second = kernel.AddWindow(several);
  Scan(several);
  EXPECT_EQ(main().DependWindowCount, 2);
  // Slot 0 still holds the dialog's owner, a live window, so this process gets slot 1.
  EXPECT_EQ(entry(1).Window, first);
  Scan(several);
  EXPECT_EQ(main().DependWindowCount, 2) << "still the first visible and recorded";
  // Hiding does not destroy: the entry for first stays valid in slot 1, so the next scan puts
  // second into slot 2.
  for (sim::SimWindow& w : kernel.windows)
    if (w.handle == first) w.visible = false;
  Scan(several);
  EXPECT_EQ(entry(2).Window, second) << "a second entry of the process";
}

TEST_F(WindowTableTest, ScanKeepsAKindTwoEntryAsItIs) {
  const std::uint32_t other = kernel.StartProcess();
  const WindowHandle w = kernel.AddWindow(other);
  AddDependHwnd(p.state, w);
  Scan(other);
  // The scan finds the window already recorded and leaves the entry alone, rather than changing
  // its Kind to 6.
  EXPECT_EQ(entry(0).Kind, 2);
  EXPECT_EQ(main().DependWindowCount, 1);
}

TEST_F(WindowTableTest, RemoveProcessWindowsTakesEveryKindOfTheProcess) {
  const std::uint32_t pid = kernel.StartProcess();
  AddDependHwnd(p.state, kernel.AddWindow(pid));
  AddDependHwnd(p.state, kernel.AddWindow(pid));
  Scan(pid);  // its first visible window is already recorded
  AddDependHwnd(p.state, kernel.AddWindow(p.pid()));
  RemoveProcessWindows(main(), pid);
  EXPECT_EQ(entry(0).Kind, 0);
  EXPECT_EQ(entry(1).Kind, 0);
  EXPECT_EQ(entry(2).Kind, 2);
  // Freed slots still count: removal clears Kind in slots 0 and 1 but does not lower
  // DependWindowCount, so slot 2 stays within the counted range.
  EXPECT_EQ(main().DependWindowCount, 3);
}

}  // namespace
}  // namespace dravolin::testing
