// The first attach of the main section: the rule as a table over every
// combination of what an attach can find, and bursts of first calls of
// this build beside a peer's section whose writer lock was abandoned.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "fixture.h"
#include "layout_peer.h"
#include "protect/scalar_settings.h"
#include "sections/first_attach.h"

namespace dravolin::testing {
namespace {

const ReadyEvent kEvents[] = {ReadyEvent::kNone, ReadyEvent::kMade, ReadyEvent::kFoundSet, ReadyEvent::kFoundUnset};
const LockTake kLocks[] = {LockTake::kNotHad, LockTake::kTaken, LockTake::kTakenOver};

std::string Describe(const FirstAttachFacts& f) {
  static const char* const kEventNames[] = {"no event", "event made", "event found set", "event found unset"};
  static const char* const kLockNames[] = {"lock not had", "lock taken", "lock taken over"};
  return std::string(f.created ? "created" : "found") + ", " + kEventNames[static_cast<int>(f.event)] + ", " +
         (f.default_protect_zero ? "DefaultProtect 0" : "DefaultProtect set") + ", " +
         kLockNames[static_cast<int>(f.lock)] + (f.event_set_after_lock ? ", set after the lock" : "");
}

template <typename Check>
void ForEveryCombination(Check check) {
  for (const bool created : {false, true})
    for (const ReadyEvent event : kEvents)
      for (const bool zero : {false, true})
        for (const LockTake lock : kLocks)
          for (const bool set_after : {false, true}) check(FirstAttachFacts{created, event, zero, lock, set_after});
}

// What must hold whatever an attach found.
TEST(FirstAttachRule, EveryCombinationKeepsThePeersValuesAndCompletesOnlyThisBuildsCreators) {
  ForEveryCombination([](const FirstAttachFacts& f) {
    const FirstAttachSteps steps = DecideFirstAttach(f);
    const std::string facts = Describe(f);
    // A found section is stored to only for an unfinished creator of this
    // build (the one meaning of an unset event), and only with the lock had.
    const bool unfinished_creator =
        f.event == ReadyEvent::kFoundUnset && !f.event_set_after_lock && f.lock != LockTake::kNotHad;
    EXPECT_EQ(steps.store, f.created || unfinished_creator) << facts;
    EXPECT_EQ(steps.mend, f.lock == LockTake::kTakenOver) << facts;
    EXPECT_EQ(steps.set_event, steps.store && f.event != ReadyEvent::kNone)
        << facts << ": the store, and only it, is told";
    EXPECT_EQ(steps.reset_event, f.created && f.event == ReadyEvent::kFoundSet) << facts;
    // An attach that finds its section initialised waits for nothing.
    EXPECT_TRUE(f.created || f.event != ReadyEvent::kFoundSet || !WaitsForWriterLock(f)) << facts;
  });
}

// The situations behind the rule, by name.
TEST(FirstAttachRule, SituationsGiveTheirSteps) {
  struct Row {
    const char* situation;
    FirstAttachFacts facts;
    bool waits;
    FirstAttachSteps steps;  // mend, reset, store, set
  };
  using E = ReadyEvent;
  using L = LockTake;
  const Row rows[] = {
      {"the creator", {true, E::kMade, false, L::kTaken, false}, false, {false, false, true, true}},
      {"the creator, a finder made the event between",
       {true, E::kFoundSet, false, L::kTaken, true},
       false,
       {false, true, true, true}},
      {"the creator, the lock's holder hung",
       {true, E::kMade, false, L::kNotHad, false},
       false,
       {false, false, true, true}},
      {"an initialised section of this build", {false, E::kFoundSet, false, L::kNotHad, true}, false, {}},
      {"a peer's section", {false, E::kMade, false, L::kNotHad, true}, false, {}},
      {"a peer's section of DefaultProtect 0", {false, E::kMade, true, L::kTaken, true}, true, {}},
      {"a peer's section of DefaultProtect 0, its lock abandoned",
       {false, E::kMade, true, L::kTakenOver, true},
       true,
       {true, false, false, false}},
      {"a peer's section of DefaultProtect 0, its lock's holder hung",
       {false, E::kMade, true, L::kNotHad, true},
       true,
       {}},
      {"a creator of this build that finished meanwhile", {false, E::kFoundUnset, true, L::kTaken, true}, true, {}},
      {"a creator of this build that died before its store",
       {false, E::kFoundUnset, true, L::kTakenOver, false},
       true,
       {true, false, true, true}},
      {"a creator of this build that died, its lock gone with it",
       {false, E::kFoundUnset, true, L::kTaken, false},
       true,
       {false, false, true, true}},
      {"a creator of this build that still runs, the lock's holder hung",
       {false, E::kFoundUnset, true, L::kNotHad, false},
       true,
       {}},
      {"no event, DefaultProtect 0", {false, E::kNone, true, L::kTaken, false}, true, {}},
      {"no event, a section this attach created",
       {true, E::kNone, false, L::kTaken, false},
       false,
       {false, false, true, false}},
  };
  for (const Row& r : rows) {
    const FirstAttachSteps steps = DecideFirstAttach(r.facts);
    EXPECT_EQ(!r.facts.created && WaitsForWriterLock(r.facts), r.waits) << r.situation;
    EXPECT_EQ(steps.mend, r.steps.mend) << r.situation;
    EXPECT_EQ(steps.reset_event, r.steps.reset_event) << r.situation;
    EXPECT_EQ(steps.store, r.steps.store) << r.situation;
    EXPECT_EQ(steps.set_event, r.steps.set_event) << r.situation;
  }
}

// A peer's section with DefaultProtect 0 whose writer lock a peer's writer
// abandoned (another peer's handle keeps the mutex alive); then processes
// of this build make their first calls together, or one inside another's.
class FirstAttachBurstTest : public SimTest {
 protected:
  // The peer's state before the burst: its section, its 0, the lock abandoned.
  void PeerWithAbandonedLock() {
    peer_.emplace_back(std::make_unique<LayoutPeer>(kernel));
    (*peer_.back())->DefaultProtect = 0;
    keeper_ = std::make_unique<sim::SimProcess>(kernel, "C:\\Peer\\keeper.exe");
    keeper_->sections.CreateNamedMutex(DRAVOLIN_MAIN_WRITER_LOCK_NAME);
    sim::SimProcess writer(kernel, "C:\\Peer\\writer.exe");
    const OsHandle lock = writer.sections.CreateNamedMutex(DRAVOLIN_MAIN_WRITER_LOCK_NAME);
    ASSERT_EQ(writer.sections.WaitMutex(lock, 0), LockWait::kAcquired);
    kernel.EndProcess(writer.pid());
    ASSERT_EQ(keeper_->sections.QueryMutex(keeper_->sections.OpenNamedMutex(DRAVOLIN_MAIN_WRITER_LOCK_NAME)),
              LockState::kAbandoned);
  }
  const MainSegment& PeerMain() const { return *peer_.back()->operator->(); }

 private:
  std::vector<std::unique_ptr<LayoutPeer>> peer_;
  std::unique_ptr<sim::SimProcess> keeper_;
};

TEST_F(FirstAttachBurstTest, ProcessesOfThisBuildAttachingTogetherNeverStoreIntoThePeersSection) {
  for (const int n : {2, 8}) {
    for (int round = 0; round < 25; ++round) {
      PeerWithAbandonedLock();
      std::vector<Process*> burst;
      for (int i = 0; i < n; ++i) burst.push_back(&Spawn());
      std::atomic<int> ready{0};
      std::vector<std::thread> threads;
      for (Process* p : burst)
        threads.emplace_back([&, p] {
          ++ready;
          while (ready.load() < n) std::this_thread::yield();
          GetPiece(p->state);
        });
      for (std::thread& t : threads) t.join();
      ASSERT_EQ(PeerMain().DefaultProtect, 0) << n << " processes, round " << round;
      for (Process* p : burst) End(*p);
    }
  }
}

// The interleaving that a burst can give: a second first call runs to its
// end at each step of the first one's (right after the event is made, at
// the wait for the lock).
TEST_F(FirstAttachBurstTest, AFirstCallInsideAnothersLeavesThePeersValue) {
  for (const char* step : {"event made", "lock wait"}) {
    PeerWithAbandonedLock();
    Process& first = Spawn();
    Process& second = Spawn();
    bool ran = false;
    auto run_second = [&] {
      if (ran) return;
      ran = true;
      GetPiece(second.state);
    };
    if (std::string(step) == "event made") {
      kernel.on_created = [&](const std::string& name) {
        if (name == DRAVOLIN_MAIN_READY_NAME) run_second();
      };
    } else {
      kernel.on_wait = [&](const std::string& name) {
        if (name == DRAVOLIN_MAIN_WRITER_LOCK_NAME) run_second();
      };
    }
    GetPiece(first.state);
    kernel.on_created = nullptr;
    kernel.on_wait = nullptr;
    EXPECT_TRUE(ran) << step;
    EXPECT_EQ(PeerMain().DefaultProtect, 0) << "the second first call ran at the " << step;
    End(first);
    End(second);
  }
}

}  // namespace
}  // namespace dravolin::testing
