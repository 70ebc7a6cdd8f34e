// Threads at once against the simulated kernel: processes starting together
// onto sections that do not exist yet, threads of one process attaching and
// releasing, the throttled caches and hosts that sweep at once. The test
// command also runs this suite under ThreadSanitizer.
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "document/qmv_processes.h"
#include "fixture.h"
#include "flag_queries.h"
#include "lists/name_lists.h"
#include "protect/protected_processes.h"
#include "protect/scalar_settings.h"

namespace dravolin::testing {
namespace {

class ConcurrencyTest : public SimTest {
 protected:
  // Runs body(i) on n threads released together.
  template <typename Body>
  static void Together(int n, Body body) {
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < n; ++i)
      threads.emplace_back([&, i] {
        ++ready;
        while (ready.load() < n) std::this_thread::yield();
        body(i);
      });
    for (std::thread& t : threads) t.join();
  }
  MainSegment& Main() { return *reinterpret_cast<MainSegment*>(Section(DRAVOLIN_MAIN_SECTION_NAME)); }
};

bool Registered(const MainSegment& main, std::uint32_t pid) {
  for (std::uint32_t id : main.ProtectPids)
    if (id == pid) return true;
  return false;
}

// The creator of the main section is paused right after its create, before
// its first store; another process opens the section then and registers.
// Its registration is kept, and the section still starts with
// DefaultProtect = 1.
TEST_F(ConcurrencyTest, FirstAttachNeverErasesAPeersWrite) {
  Process& creator = Spawn();
  Process& opener = Spawn();
  std::atomic<bool> opener_done{false};
  std::int32_t opener_result = -1;
  std::thread opener_thread;
  kernel.on_created = [&](const std::string& name) {
    if (name != DRAVOLIN_MAIN_SECTION_NAME || opener_thread.joinable()) return;
    opener_thread = std::thread([&] {
      opener_result = AddDepend(opener.state, opener.pid(), 7);
      opener_done = true;
    });
    // Paused until the opener has registered, or waits for the creator.
    while (!opener_done && kernel.blocked_waits.load() == 0) std::this_thread::yield();
  };
  ASSERT_EQ(AddDepend(creator.state, creator.pid(), 5), DRAVOLIN_OK);
  opener_thread.join();
  kernel.on_created = nullptr;
  EXPECT_EQ(opener_result, 0);
  EXPECT_TRUE(Registered(Main(), opener.pid())) << "the opener's registration was erased";
  EXPECT_TRUE(Registered(Main(), creator.pid()));
  EXPECT_EQ(Main().DefaultProtect, 1);
}

// The creator of the main section dies between its create and its initial
// store, while an opener waits for the writer lock. Killed after it made
// the ready event (unset), it is told from a peer: the opener takes the
// abandoned lock over and makes the store, so DefaultProtect is 1 for the
// section's life, registering records windows, and later first calls do
// not wait for the lock. Killed before it made the event, its section
// cannot be told from a peer's, and its 0 stands; the lock is still taken
// over and the opener's registration kept.
TEST_F(ConcurrencyTest, CreatorThatDiesBeforeItsStoreIsCompletedByTheNextWhenItMadeTheEvent) {
  struct Killed {};
  struct Case {
    const char* killed_after;
    std::int32_t default_protect;
  } cases[] = {{DRAVOLIN_MAIN_READY_NAME, 1}, {DRAVOLIN_MAIN_SECTION_NAME, 0}};
  for (const Case& c : cases) {
    Process& creator = Spawn();
    Process& opener = Spawn();
    const WindowHandle window = kernel.AddWindow(opener.pid());
    std::thread opener_thread;
    std::int32_t opener_result = -1;
    kernel.on_created = [&](const std::string& name) {
      if (name != c.killed_after || opener_thread.joinable()) return;
      opener_thread = std::thread([&] { opener_result = AddDepend(opener.state, opener.pid(), 7); });
      while (kernel.blocked_waits.load() == 0) std::this_thread::yield();
      kernel.EndProcess(creator.pid());  // killed: its lock is abandoned, and it never stores
      throw Killed{};
    };
    EXPECT_THROW(GetPiece(creator.state), Killed) << c.killed_after;
    opener_thread.join();
    kernel.on_created = nullptr;
    End(creator);
    EXPECT_EQ(opener_result, DRAVOLIN_OK) << c.killed_after;
    EXPECT_TRUE(Registered(Main(), opener.pid())) << c.killed_after;
    EXPECT_EQ(Main().DefaultProtect, c.default_protect) << "killed after " << c.killed_after;
    if (c.default_protect == 1) {
      ASSERT_EQ(Main().DependWindowCount, 1) << "registering recorded the opener's window";
      EXPECT_EQ(Main().DependWindowEntries[0].Window, window);
      int main_lock_waits = 0;
      kernel.on_wait = [&](const std::string& name) { main_lock_waits += name == DRAVOLIN_MAIN_WRITER_LOCK_NAME; };
      Process& later = Spawn();
      EXPECT_EQ(GetPiece(later.state), 0);
      EXPECT_EQ(main_lock_waits, 0) << "a first call on an initialised section waits for nothing";
      kernel.on_wait = nullptr;
      End(later);
    }
    End(opener);
    ASSERT_FALSE(kernel.ObjectExists(DRAVOLIN_MAIN_SECTION_NAME));
  }
}

// Many processes make their first calls at once onto sections that do not
// exist yet: every write is found, and DefaultProtect is 1.
TEST_F(ConcurrencyTest, StartUpStormKeepsEveryWrite) {
  constexpr int kProcesses = 12;
  std::vector<Process*> processes;
  for (int i = 0; i < kProcesses; ++i) processes.push_back(&Spawn());
  std::atomic<int> failures{0};
  Together(kProcesses, [&](int i) {
    Process& p = *processes[static_cast<std::size_t>(i)];
    const std::string name = "storm-" + std::to_string(p.pid());
    failures += AddDepend(p.state, p.pid(), 3) != 0;
    failures += InsertName(p.state, NameList::kInjectExcept, name.c_str()) != Insertion::kStored;
    failures += AddQmvDepend(p.state, p.pid()) != 0;
  });
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(Main().DefaultProtect, 1);
  for (Process* p : processes) {
    EXPECT_TRUE(Registered(Main(), p->pid()));
    const std::string name = "storm-" + std::to_string(p->pid());
    EXPECT_EQ(IsNameListed(p->state, NameList::kInjectExcept, name.c_str()), DRAVOLIN_LISTED);
    const QmvSegment& qmv = *p->state.AttachForCaller<QmvSegment>();
    EXPECT_NE(std::find(std::begin(qmv.QmvPids), std::end(qmv.QmvPids), p->pid()), std::end(qmv.QmvPids));
  }
}

// Threads of one process attach together: one view each, shared by all.
TEST_F(ConcurrencyTest, ThreadsOfOneProcessAttachOneView) {
  Process& p = Spawn();
  constexpr int kThreads = 8;
  std::vector<MainSegment*> main(kThreads);
  std::vector<QmvSegment*> qmv(kThreads);
  Together(kThreads, [&](int i) {
    main[static_cast<std::size_t>(i)] = p.state.AttachForCaller<MainSegment>();
    qmv[static_cast<std::size_t>(i)] = p.state.AttachForCaller<QmvSegment>();
    SetPiece(p.state, i);
  });
  for (int i = 0; i < kThreads; ++i) {
    EXPECT_NE(main[static_cast<std::size_t>(i)], nullptr);
    EXPECT_EQ(main[static_cast<std::size_t>(i)], main[0]);
    EXPECT_EQ(qmv[static_cast<std::size_t>(i)], qmv[0]);
  }
}

// CloseMemMap against callers inside calls on the main view: the view is
// released only when no call is inside it, and calls attach it again.
TEST_F(ConcurrencyTest, CloseAgainstCallersInsideCalls) {
  Process& holder = Spawn();  // keeps the section, and so its contents, between attachments
  ASSERT_EQ(SetPiece(holder.state, 42), DRAVOLIN_OK);
  Process& p = Spawn();
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  std::thread closer([&] {
    for (int i = 0; i < 2000; ++i) p.state.CloseMainSection();
    stop = true;
  });
  Together(4, [&](int) {
    while (!stop) wrong += GetPiece(p.state) != 42;
  });
  closer.join();
  EXPECT_EQ(wrong, 0);
}

// The throttled caches under threads of one process and time that moves.
TEST_F(ConcurrencyTest, ThrottledCachesUnderThreads) {
  Process& p = Spawn();
  const std::uint32_t live = kernel.StartProcess();
  ASSERT_EQ(AddDepend(p.state, live, 1), DRAVOLIN_OK);
  ASSERT_EQ(AddQmvDepend(p.state, live), DRAVOLIN_OK);
  std::atomic<int> wrong{0};
  Together(6, [&](int i) {
    for (int n = 0; n < 300; ++n) {
      if (i == 0) kernel.tick += 97;
      wrong += GetProtectFlag(p.state) != 1;
      wrong += GetQmvProtectFlag(p.state, n % 2) != 1;
    }
  });
  EXPECT_EQ(wrong, 0);
}

// Processes whose throttles expire together, with registered processes
// that have ended: each one's evaluation answers 0, while the others are
// still sweeping too.
TEST_F(ConcurrencyTest, ProcessesEvaluatingTogetherEachAnswerExactly) {
  constexpr int kProcesses = 16;
  std::vector<Process*> processes;
  for (int i = 0; i < kProcesses; ++i) processes.push_back(&Spawn());
  for (int i = 0; i < 20; ++i) {
    const std::uint32_t pid = kernel.StartProcess();
    ASSERT_EQ(AddQmvDepend(processes[0]->state, pid), DRAVOLIN_OK);
    kernel.EndProcess(pid);
  }
  std::atomic<int> wrong{0};
  Together(kProcesses,
           [&](int i) { wrong += GetQmvProtectFlag(processes[static_cast<std::size_t>(i)]->state, 1) != 0; });
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace dravolin::testing
