// Protected processes and their windows, with real processes and windows.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <vector>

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

struct Library {
  Dravolin dll;
  AddFn* AddDepend = dll.Get<AddFn>("AddDepend");
  AddFn* DelDepend = dll.Get<AddFn>("DelDepend");
  HwndFn* AddDependHwnd = dll.Get<HwndFn>("AddDependHwnd");
  HwndFn* DelDependHwnd = dll.Get<HwndFn>("DelDependHwnd");
  IntFn* Q_SetProtectFlag = dll.Get<IntFn>("Q_SetProtectFlag");
  IntFn* Q_GetProtectCount = dll.Get<IntFn>("Q_GetProtectCount");
  NameFn* InsertExceptProcess = dll.Get<NameFn>("InsertExceptProcess");
  MainSegment* main = dll.Get<ShareFn>("Q_GetShareData")();
};

uint32_t Handle32(HWND w) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(w)); }

struct WindowsOfContext {
  uint32_t pid;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectWindowOf(HWND w, LPARAM p) {
  auto* c = reinterpret_cast<WindowsOfContext*>(p);
  DWORD owner = 0;
  GetWindowThreadProcessId(w, &owner);
  if (owner == c->pid) c->found.push_back(w);
  return TRUE;
}

// Top-level windows of a process in enumeration order.
std::vector<HWND> WindowsOf(uint32_t pid) {
  WindowsOfContext ctx{pid, {}};
  EnumWindows(CollectWindowOf, reinterpret_cast<LPARAM>(&ctx));
  return ctx.found;
}

std::vector<const DependWindowEntry*> EntriesOf(const MainSegment* main, uint32_t pid) {
  std::vector<const DependWindowEntry*> out;
  for (int i = 0; i < main->DependWindowCount && i < 100; ++i)
    if (main->DependWindowEntries[i].Kind != 0 && main->DependWindowEntries[i].ProcessId == pid)
      out.push_back(&main->DependWindowEntries[i]);
  return out;
}

// A child that does `setup`, then reports and waits until the test ends.
struct WindowChild {
  explicit WindowChild(const std::string& setup, const char* tag)
      : ready(EventName(tag)),
        finish(EventName((std::string(tag) + ".end").c_str())),
        child(setup + " signal " + EventName(tag) + " wait " + EventName((std::string(tag) + ".end").c_str())) {
    EXPECT_TRUE(ready.WaitFor()) << setup;
  }
  ~WindowChild() {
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
  ASSERT_EQ(lib.AddDepend(none.child.pid(), 1), 0);
  ASSERT_EQ(lib.AddDepend(hidden.child.pid(), 1), 0);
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
  ASSERT_EQ(lib.AddDepend(c.child.pid(), 1), 0);
  const auto entries = EntriesOf(lib.main, c.child.pid());
  ASSERT_EQ(entries.size(), 1u);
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
  ASSERT_EQ(lib.AddDepend(c.child.pid(), 4), 0);
  ASSERT_EQ(lib.main->DependWindowCount, 1);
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
  for (HWND w : windows) ASSERT_EQ(lib.AddDependHwnd(w), 0);
  ASSERT_EQ(lib.AddDepend(c.child.pid(), 1), 0);
  auto entries = EntriesOf(lib.main, c.child.pid());
  ASSERT_EQ(entries.size(), windows.size()) << "the scan's window was already recorded";
  for (const auto* e : entries) EXPECT_EQ(e->Kind, 2);
  EXPECT_EQ(lib.DelDepend(c.child.pid(), 1), 0);
  EXPECT_TRUE(EntriesOf(lib.main, c.child.pid()).empty());
}

TEST(Windows, DestroyedWindowsSlotIsReclaimedAndFullTableAnswers105) {
  Library lib;
  HWND doomed = OwnWindow();
  ASSERT_EQ(lib.AddDependHwnd(doomed), 0);
  DestroyWindow(doomed);
  std::vector<HWND> live;
  for (int i = 0; i < 100; ++i) {
    live.push_back(OwnWindow());
    ASSERT_EQ(lib.AddDependHwnd(live.back()), 0) << i;
  }
  EXPECT_EQ(lib.main->DependWindowEntries[0].Window, Handle32(live[0])) << "slot 0 reclaimed";
  EXPECT_EQ(lib.main->DependWindowCount, 100);
  EXPECT_EQ(lib.AddDependHwnd(OwnWindow()), 105);
  EXPECT_EQ(lib.DelDependHwnd(nullptr), 100);
  EXPECT_EQ(lib.AddDependHwnd(nullptr), 100);
}

TEST(Windows, EndedChildIsCountedUntilTheSweep) {
  Library lib;
  {
    Child c("register 5");
    ASSERT_EQ(c.Wait(), 0);
  }
  EXPECT_EQ(lib.Q_GetProtectCount(), 1);
  EXPECT_EQ(lib.Q_SetProtectFlag(), 0);
  EXPECT_EQ(lib.Q_GetProtectCount(), 0);
}

TEST(Windows, ExceptListedExecutableGetsNoProtection) {
  Library lib;
  ASSERT_EQ(lib.AddDepend(GetCurrentProcessId(), 1), 0);
  {
    Child protected_child("protect-flag 1");
    EXPECT_EQ(protected_child.Wait(), 0);
  }
  ASSERT_EQ(lib.InsertExceptProcess("DRAVOLIN_CHILD.EXE"), 0);
  Child exempt("protect-flag 0");
  EXPECT_EQ(exempt.Wait(), 0);
}

// ---- Concurrent writers ----

// Writers at once: 32 in the test command, as many as the soak script asks
// for (DRAVOLIN_RACE_CHILDREN); half of them of the other bitness when it is built.
int RaceChildren() {
  char value[16] = "";
  const DWORD n = GetEnvironmentVariableA("DRAVOLIN_RACE_CHILDREN", value, sizeof value);
  const int children = n > 0 && n < sizeof value ? std::atoi(value) : 32;
  return children > 0 ? children : 32;
}
const int kChildren = RaceChildren();
constexpr int kOpsPerChild = 400;
Bits BitsOf(int child) { return child % 2 == 1 && OtherBitnessBuilt() ? Bits::kOther : Bits::kSame; }

int CountInvariantViolations(const MainSegment* main) {
  int violations = 0;
  std::set<uint32_t> pids;
  for (int r = 0; r < 255; ++r) {
    std::set<int32_t> keys;
    int nonzero = 0;
    for (int32_t k : main->DependKeyRows[r])
      if (k) {
        ++nonzero;
        violations += !keys.insert(k).second;
      }
    const uint32_t pid = main->ProtectPids[r];
    if (pid == 0)
      violations += nonzero != 0;
    else
      violations += !pids.insert(pid).second + (nonzero == 0);
  }
  return violations;
}

using Registrations = std::map<uint32_t, std::set<int32_t>>;

// Runs every child's plan of `command` at once (all begin at one signal).
void RunPlans(const char* command, const char* tag) {
  Event start(EventName(tag));
  std::vector<std::unique_ptr<Child>> children;
  for (int i = 0; i < kChildren; ++i)
    children.push_back(std::make_unique<Child>(
        "attach wait " + EventName(tag) + " " + command + " " + std::to_string(i) + " " + std::to_string(kOpsPerChild),
        BitsOf(i)));
  Sleep(1000);
  start.Set();
  for (auto& c : children) ASSERT_EQ(c->Wait(120000), 0);
}

// Every plan replayed on a model of the table: the order between children
// does not change the outcome, as each owns its ids or its keys.
Registrations Replay(stress::Op (*plan)(int, int)) {
  Registrations model;
  for (int i = 0; i < kChildren; ++i)
    for (int n = 0; n < kOpsPerChild; ++n) {
      const stress::Op op = plan(i, n);
      if (op.add) {
        model[op.pid].insert(op.key == 0 ? 1 : op.key);
      } else if (op.key == 0) {
        model.erase(op.pid);
      } else if (model.count(op.pid)) {
        model[op.pid].erase(op.key);
        if (model[op.pid].empty()) model.erase(op.pid);
      }
    }
  return model;
}

Registrations TableOf(const MainSegment* main) {
  Registrations table;
  for (int r = 0; r < 255; ++r)
    if (const uint32_t pid = main->ProtectPids[r])
      for (int32_t k : main->DependKeyRows[r])
        if (k) table[pid].insert(k);
  return table;
}

TEST(Concurrency, ProcessTableStaysConsistentUnderManyWriters) {
  Library lib;
  lib.dll.Get<void(int32_t, int32_t)>("Q_SetProtect")(1003, 0);  // no registration left by another test
  // Without window scans the writers do nothing but touch the table, which
  // makes their operations overlap the most.
  lib.dll.Get<int32_t(int32_t)>("SetDefaultProtect")(0);
  RunPlans("stress-depend", "stress.start");
  const Registrations model = Replay(stress::PlanOp);
  const Registrations table = TableOf(lib.main);
  const int violations = CountInvariantViolations(lib.main);
  std::printf("process table: %d AddDepend/DelDepend calls from %d processes, %d invariant violations\n",
              kChildren * kOpsPerChild, kChildren, violations);
  EXPECT_EQ(violations, 0);
  EXPECT_EQ(table, model) << "no registration lost or doubled";
  EXPECT_EQ(lib.Q_GetProtectCount(), static_cast<int32_t>(model.size()));
  EXPECT_EQ(lib.main->ProtectCount, static_cast<int32_t>(model.size()));
}

TEST(Concurrency, WindowTableStaysConsistentUnderManyWriters) {
  Library lib;
  const int window_children = std::min(kChildren, stress::kMaxWindowChildren);  // the table holds 100 windows
  std::vector<std::unique_ptr<Event>> done;
  Event finish(EventName("stress.end"));
  std::vector<std::unique_ptr<Child>> children;
  for (int i = 0; i < window_children; ++i) {
    const std::string tag = EventName(("stress." + std::to_string(i)).c_str());
    done.push_back(std::make_unique<Event>(tag));
    children.push_back(std::make_unique<Child>("stress-hwnd " + std::to_string(i) + " " + std::to_string(kOpsPerChild) +
                                                   " signal " + tag + " wait " + EventName("stress.end"),
                                               BitsOf(i)));
  }
  for (int i = 0; i < window_children; ++i) {
    HANDLE either[2] = {done[i]->handle(), children[i]->handle()};
    ASSERT_EQ(WaitForMultipleObjects(2, either, FALSE, 120000), WAIT_OBJECT_0)
        << "child " << i << " ended early with " << children[i]->Wait(0);
  }

  int violations = 0;
  std::set<uint32_t> handles;
  for (int i = 0; i < lib.main->DependWindowCount; ++i) {
    const DependWindowEntry& e = lib.main->DependWindowEntries[i];
    if (e.Kind != 0) violations += !handles.insert(e.Window).second;
  }
  for (int i = 0; i < window_children; ++i) {
    std::set<int> model;
    for (int n = 0; n < kOpsPerChild; ++n) {
      const stress::Op op = stress::PlanOp(i, n);
      if (op.add)
        model.insert(op.window);
      else
        model.erase(op.window);
    }
    const auto entries = EntriesOf(lib.main, children[i]->pid());
    if (entries.size() != model.size())
      std::printf("child %d (%s): %zu entries, %zu expected\n", i, BitsOf(i) == Bits::kOther ? "other" : "same",
                  entries.size(), model.size());
    violations += entries.size() != model.size();
  }
  std::printf("window table: %d AddDependHwnd/DelDependHwnd calls from %d processes, %d invariant violations\n",
              window_children * kOpsPerChild, window_children, violations);
  EXPECT_EQ(violations, 0);
  EXPECT_LE(lib.main->DependWindowCount, 100);
  finish.Set();
  for (auto& c : children) EXPECT_EQ(c->Wait(), 0);
}

// Every child writes the same process ids, each with keys of its own: the
// slots of the table are contended, and the outcome is still fixed.
TEST(Concurrency, SharedProcessIdsStayInOneSlotEachUnderManyWriters) {
  Library lib;
  lib.dll.Get<void(int32_t, int32_t)>("Q_SetProtect")(1003, 0);  // no registration left by another test
  RunPlans("stress-shared", "shared.start");
  const Registrations model = Replay(stress::SharedOp);
  const Registrations table = TableOf(lib.main);
  const int violations = CountInvariantViolations(lib.main);
  std::printf("shared ids: %d AddDepend/DelDepend calls from %d processes on %d shared ids, %d invariant violations\n",
              kChildren * kOpsPerChild, kChildren, stress::kSharedPids, violations);
  EXPECT_EQ(violations, 0);
  EXPECT_EQ(table, model) << "no key lost or doubled, no id in two slots";
}

}  // namespace
}  // namespace wine_test
