// Processes of both bitnesses on the same sections, each through its own
// Dravolin.dll: what one writes the other reads, windows stored by one are
// found and removed by the other, and the manager is reached from both.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "api.h"
#include "exercise.h"
#include "test_window.h"

namespace wine_test {
namespace {

class Mixed : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OtherBitnessBuilt()) GTEST_SKIP() << "the other bitness is not built beside this tree";
    api.AttachAll();
    views.emplace();  // after the attach: it opens what that made
    ASSERT_TRUE(views->ok());
    views->ZeroAll();
  }
  Api api;
  std::optional<Views> views;
};

std::string Hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", v);
  return text;
}

uint32_t Stored(HWND w) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(w)); }

TEST_F(Mixed, WhatTheOtherBitnessWritesThisOneReads) {
  const uint32_t pid = GetCurrentProcessId();  // alive for the whole test
  Child writer(
      "attach exercise-write " + std::to_string(pid) + " signal " + EventName("written") + " wait " + EventName("read"),
      Bits::kOther);
  Event written(EventName("written"));
  Event read(EventName("read"));
  ASSERT_TRUE(written.WaitFor());
  // The writer recorded a window of its own; find its handle in the table.
  uint32_t window = 0;
  for (int i = 0; i < views->main->DependWindowCount; ++i)
    if (views->main->DependWindowEntries[i].ProcessId == writer.pid())
      window = views->main->DependWindowEntries[i].Window;
  ASSERT_NE(window, 0U);
  EXPECT_EQ(exercise::Verify(exercise::Exports(GetModuleHandleA("Dravolin.dll")), pid, window), "");
  EXPECT_TRUE(IsWindow(reinterpret_cast<HWND>(static_cast<intptr_t>(static_cast<int32_t>(window)))))
      << "the stored handle names the other process's window here";
  read.Set();
  EXPECT_EQ(writer.Wait(), 0);
}

TEST_F(Mixed, WhatThisBitnessWritesTheOtherReads) {
  const uint32_t pid = GetCurrentProcessId();
  HWND window = NewTestWindow(false);
  ASSERT_EQ(exercise::Write(exercise::Exports(GetModuleHandleA("Dravolin.dll")), pid, window), "");
  Child reader("exercise-verify " + std::to_string(pid) + " " + Hex(Stored(window)), Bits::kOther);
  EXPECT_EQ(reader.Wait(), 0);
}

TEST_F(Mixed, HandlesStoredByOneBitnessAreFoundAndRemovedByTheOther) {
  ASSERT_EQ(api.SetDefaultProtect(0), DRAVOLIN_OK);
  HWND own = NewTestWindow(false);
  // The other bitness records this process's window by its handle...
  Child add("add-hwnd " + Hex(Stored(own)), Bits::kOther);
  ASSERT_EQ(add.Wait(), 0);
  ASSERT_EQ(views->main->DependWindowCount, 1);
  EXPECT_EQ(views->main->DependWindowEntries[0].Window, Stored(own));
  EXPECT_EQ(views->main->DependWindowEntries[0].ProcessId, GetCurrentProcessId()) << "its owner, found from there";
  EXPECT_EQ(api.AddDependHwnd(own), DRAVOLIN_OK);
  EXPECT_EQ(views->main->DependWindowCount, 1) << "the same handle, recorded once";
  // ...and removes an entry that this bitness stored.
  HWND second = NewTestWindow(false);
  ASSERT_EQ(api.AddDependHwnd(second), DRAVOLIN_OK);
  Child del("del-hwnd " + Hex(Stored(second)), Bits::kOther);
  ASSERT_EQ(del.Wait(), 0);
  EXPECT_EQ(views->main->DependWindowEntries[1].Kind, 0);
  EXPECT_EQ(views->main->DependWindowEntries[0].Kind, 2);
}

TEST_F(Mixed, AScanInOneBitnessRecordsTheOtherBitnessMainWindow) {
  ASSERT_EQ(api.SetDefaultProtect(1), DRAVOLIN_OK);
  Event ready(EventName("window.ready"));
  Event done(EventName("window.done"));
  Child owner("windows 1 visible signal " + EventName("window.ready") + " wait " + EventName("window.done"),
              Bits::kOther);
  ASSERT_TRUE(ready.WaitFor());
  ASSERT_EQ(api.AddDepend(owner.pid(), 1), DRAVOLIN_OK);
  ASSERT_EQ(views->main->DependWindowCount, 1);
  const DependWindowEntry& e = views->main->DependWindowEntries[0];
  EXPECT_EQ(e.Kind, 6);
  EXPECT_EQ(e.ProcessId, owner.pid());
  DWORD window_owner = 0;
  GetWindowThreadProcessId(reinterpret_cast<HWND>(static_cast<intptr_t>(static_cast<int32_t>(e.Window))),
                           &window_owner);
  EXPECT_EQ(window_owner, owner.pid()) << "the recorded handle is the other process's window";
  // The reverse: this process's window, recorded by a scan over there.
  views->ZeroAll();
  views->main->DefaultProtect = 1;
  HWND mine = NewTestWindow(true);
  Child scanner("register-pid " + std::to_string(GetCurrentProcessId()) + " 2", Bits::kOther);
  ASSERT_EQ(scanner.Wait(), 0);
  ASSERT_EQ(views->main->DependWindowCount, 1);
  EXPECT_EQ(views->main->DependWindowEntries[0].Window, Stored(mine));
  done.Set();
  EXPECT_EQ(owner.Wait(), 0);
}

// Writers of both bitnesses serialise on the same named mutexes.
TEST_F(Mixed, WritersOfBothBitnessesShareTheLocks) {
  Event held(EventName("mixed.held"));
  Child holder("attach hold-locks " + EventName("mixed.held"), Bits::kOther);
  ASSERT_TRUE(held.WaitFor());
  const DWORD start = GetTickCount();
  EXPECT_EQ(api.SetDomain("blocked"), DRAVOLIN_FAILED);
  EXPECT_GE(GetTickCount() - start, 1500U) << "waited for the other bitness's lock";
  EXPECT_EQ(views->main->Domain[0], 0);
}

}  // namespace
}  // namespace wine_test
