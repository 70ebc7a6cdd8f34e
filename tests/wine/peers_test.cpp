// Processes of this build and of the previous release (tests/reference/release)
// on the same sections, each through its own Dravolin.dll, as they meet
// during an upgrade; and what this build holds beside the sections (the
// ready event, the sweeps' process handles) read and kept without changing
// the host's objects.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "api.h"
#include "sections/integrity.h"
#include "writer_locks.h"

namespace wine_test {
namespace {

const char* NameOf(Build build) { return build == Build::kThis ? "this build" : "the previous release"; }
Build OtherThan(Build build) { return build == Build::kThis ? Build::kReference : Build::kThis; }
constexpr Build kBothBuilds[] = {Build::kThis, Build::kReference};

class Peers : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ReferenceBuilt() && RunWithoutReference())
      GTEST_SKIP() << "DRAVOLIN_WITHOUT_REFERENCE=1: the previous release is not beside this tree";
    ASSERT_TRUE(ReferenceBuilt()) << "the previous release is not built beside this tree: scripts/reference.sh "
                                     "builds it into "
                                  << ReferenceDirectory(Bits::kSame);
    ASSERT_FALSE(SectionExists(DRAVOLIN_MAIN_SECTION_NAME)) << "another process holds the sections";
  }
  // A child of `build` that runs `commands`, signals, and keeps its
  // sections until Release().
  class Holder {
   public:
    Holder(const std::string& commands, Build build)
        : held_(EventName("peer.held")),
          release_(EventName("peer.release")),
          child_(commands + " signal " + EventName("peer.held") + " wait " + EventName("peer.release"), Bits::kSame,
                 build) {}
    bool Holding() { return held_.WaitFor(); }
    int Release() {
      release_.Set();
      return child_.Wait();
    }
    std::uint32_t pid() const { return child_.pid(); }

   private:
    Event held_, release_;
    Child child_;
  };
};

std::string Hex(std::uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", v);
  return text;
}

// Every family written through one build is read through the other: the
// writer creates the sections, the reader attaches them later; both orders.
TEST_F(Peers, EveryFamilyWrittenThroughOneBuildReadsThroughTheOther) {
  for (const Build writer : kBothBuilds) {
    const std::string pid = std::to_string(GetCurrentProcessId());  // alive for the whole test
    Holder written("exercise-write " + pid, writer);
    ASSERT_TRUE(written.Holding()) << NameOf(writer);
    {
      NamedView<MainSegment> main(DRAVOLIN_MAIN_SECTION_NAME);
      ASSERT_TRUE(main);
      const auto entries = EntriesOf(main.get(), written.pid());
      ASSERT_EQ(entries.size(), 1u) << NameOf(writer) << ": its window";
      Child reader("exercise-verify " + pid + " " + Hex(entries[0]->Window), Bits::kSame, OtherThan(writer));
      EXPECT_EQ(reader.Wait(), 0) << "written through " << NameOf(writer) << ", read through "
                                  << NameOf(OtherThan(writer));
      EXPECT_EQ(main->DefaultProtect, 0) << "the writer's SetDefaultProtect(0), after the reader's first call";
    }
    EXPECT_EQ(written.Release(), 0);
  }
}

// An operator's SetDefaultProtect(0), and the 1003 reset, made through one
// build while it holds the sections, stand after first calls of the other.
TEST_F(Peers, DefaultProtectZeroAndTheResetStandAcrossAFirstCallOfTheOtherBuild) {
  struct Kept {
    const char* what;
    const char* commands;
  };
  const Kept kept[] = {{"SetDefaultProtect(0)", "attach default-protect 0"},
                       {"the 1003 reset", "attach option-set 1003 0"}};
  for (const Kept& k : kept) {
    for (const Build holder_build : kBothBuilds) {
      const Build first = OtherThan(holder_build);
      Holder holder(k.commands, holder_build);
      ASSERT_TRUE(holder.Holding());
      Child first_call("expect-default 0", Bits::kSame, first);
      EXPECT_EQ(first_call.Wait(), 0) << k.what << " through " << NameOf(holder_build) << ", then a first call of "
                                      << NameOf(first);
      Child next_call("expect-default 0", Bits::kSame, first);
      EXPECT_EQ(next_call.Wait(), 0) << k.what << ": the next first call of " << NameOf(first);
      EXPECT_EQ(holder.Release(), 0);
    }
  }
}

// The main section's creator is killed between its create and its initial
// store; the section outlives it, held by this test: for a creator of this
// build, as a process of this build that attached meanwhile holds it (the
// section, its ready event and its writer lock); for a creator of the
// previous release, by the section alone. A process that attaches then
// takes the abandoned lock over. It makes the store only when it can tell
// that the creator was of this build; a peer's 0 is the peer's.
TEST_F(Peers, ACreatorKilledBeforeItsStoreIsCompletedOnlyWhenItWasOfThisBuild) {
  struct Case {
    Build creator;
    Bits opener_bits;
    Build opener;
    std::int32_t default_protect;  // after the opener's first call
  };
  std::vector<Case> cases = {{Build::kThis, Bits::kSame, Build::kThis, 1},
                             {Build::kThis, Bits::kSame, Build::kReference, 0},
                             {Build::kReference, Bits::kSame, Build::kThis, 0},
                             {Build::kReference, Bits::kSame, Build::kReference, 0}};
  if (OtherBitnessBuilt()) cases.push_back({Build::kThis, Bits::kOther, Build::kThis, 1});
  for (const Case& c : cases) {
    const std::string which = std::string("creator of ") + NameOf(c.creator) + ", opener of " + NameOf(c.opener) +
                              (c.opener_bits == Bits::kOther ? " (other bitness)" : "");
    ASSERT_FALSE(SectionExists(DRAVOLIN_MAIN_SECTION_NAME)) << which;
    const std::string created = EventName("half.created"), registered = EventName("half.registered"),
                      finish = EventName("half.finish");
    Event created_event(created), registered_event(registered), finish_event(finish);
    Child creator((c.creator == Build::kThis ? "half-create " : "half-create-peer ") + created);
    ASSERT_TRUE(created_event.WaitFor()) << which;
    NamedView<MainSegment> main(DRAVOLIN_MAIN_SECTION_NAME);
    ASSERT_TRUE(main) << which;
    dravolin::win32::UniqueHandle ready, lock;
    if (c.creator == Build::kThis) {
      ready = dravolin::win32::UniqueHandle(CreateEventA(nullptr, TRUE, FALSE, DRAVOLIN_MAIN_READY_NAME));
      lock = dravolin::win32::UniqueHandle(CreateMutexA(nullptr, FALSE, DRAVOLIN_MAIN_WRITER_LOCK_NAME));
    }
    Child opener("windows 1 visible register 3 signal " + registered + " wait " + finish, c.opener_bits, c.opener);
    Sleep(200);  // the opener usually waits for the lock by now; either order is right
    ASSERT_TRUE(TerminateProcess(creator.handle(), 9));
    ASSERT_TRUE(registered_event.WaitFor()) << which;
    EXPECT_EQ(main->DefaultProtect, c.default_protect) << which;
    EXPECT_EQ(EntriesOf(main.get(), opener.pid()).size(), c.default_protect != 0 ? 1u : 0u)
        << which << ": the window recorded as DefaultProtect says";
    finish_event.Set();
    EXPECT_EQ(opener.Wait(), 0) << which;
  }
}

// Rounds of the burst below: DRAVOLIN_BURST_ROUNDS (the soak script runs more).
int BurstRounds(int fallback) {
  const char* rounds = std::getenv("DRAVOLIN_BURST_ROUNDS");
  return rounds != nullptr && std::atoi(rounds) > 0 ? std::atoi(rounds) : fallback;
}

// Only a process of the previous release holds the main section, with
// DefaultProtect 0 set through it and its handle to the writer lock, which
// a writer of that release abandoned when it was killed inside it. Then
// processes of this build make their first calls together, as at a logon
// burst (half of them of the other bitness where it is built): none stores
// into the peer's section, whatever their order.
TEST_F(Peers, ABurstOfFirstCallsBesideThePreviousReleaseKeepsItsDefaultProtectZero) {
  Holder holder("attach domain held default-protect 0", Build::kReference);
  ASSERT_TRUE(holder.Holding());
  NamedView<MainSegment> main(DRAVOLIN_MAIN_SECTION_NAME);
  ASSERT_TRUE(main);
  dravolin::win32::Sections os;
  struct Burst {
    int processes;
    int rounds;
  };
  const Burst bursts[] = {{2, BurstRounds(30)}, {8, BurstRounds(12)}};
  int stored = 0, abandoned = 0, total = 0;
  for (const Burst& b : bursts) {
    for (int round = 0; round < b.rounds; ++round) {
      {
        const std::string held = EventName("burst.locks");
        Event held_event(held);
        Child locks("hold-locks " + held, Bits::kSame, Build::kReference);
        ASSERT_TRUE(held_event.WaitFor());
        TerminateProcess(locks.handle(), 9);
        WaitForSingleObject(locks.handle(), 5000);
      }
      {
        // The test's own look at the lock lasts only as long as the look.
        const dravolin::win32::UniqueHandle lock(
            OpenMutexA(MUTANT_QUERY_STATE | SYNCHRONIZE, FALSE, DRAVOLIN_MAIN_WRITER_LOCK_NAME));
        abandoned +=
            lock && os.QueryMutex(reinterpret_cast<dravolin::OsHandle>(lock.get())) == dravolin::LockState::kAbandoned;
      }
      const std::string waiting = EventName("burst.waiting"), go = EventName("burst.go");
      Counter counter(waiting);
      Event go_event(go);
      std::vector<std::unique_ptr<Child>> burst;
      for (int i = 0; i < b.processes; ++i) {
        const Bits bits = i % 2 == 1 && OtherBitnessBuilt() ? Bits::kOther : Bits::kSame;
        burst.push_back(std::make_unique<Child>("count " + waiting + " wait " + go + " expect-default 0", bits));
      }
      ASSERT_TRUE(counter.AwaitCount(b.processes, 30000));
      go_event.Set();
      for (const auto& child : burst) EXPECT_EQ(child->Wait(), 0) << b.processes << " processes, round " << round;
      ++total;
      if (main->DefaultProtect != 0) {
        ++stored;
        main->DefaultProtect = 0;  // the peer's value again, for the next round
      }
    }
  }
  std::printf("%d bursts beside the previous release: %d with the lock abandoned, %d stored into its section\n", total,
              abandoned, stored);
  EXPECT_EQ(abandoned, total) << "the previous release's handle did not keep the lock alive";
  EXPECT_EQ(stored, 0);
  EXPECT_EQ(holder.Release(), 0);
}

// Writers of both builds killed inside their locks, one after another: each
// next writer is of the other build and takes the lock over, mending what
// the killed one left. No invariant is broken at the end.
TEST_F(Peers, WritersOfBothBuildsKilledInsideTheirLocksAreMendedByTheOther) {
  Api api;
  api.AttachAll();
  Views v;
  ASSERT_TRUE(v.ok());
  WriterLocks locks;
  std::mt19937 random(20270102);
  const int kills = 24;
  int abandoned = 0;
  for (int k = 0; k < kills; ++k) {
    const Build build = kBothBuilds[k % 2];
    const std::string ready_name = EventName("writer-ready");
    Event ready(ready_name);
    Child writer("attach signal " + ready_name + " write-loop", Bits::kSame, build);
    ASSERT_TRUE(ready.WaitFor()) << NameOf(build) << " writer " << k << " never attached";
    // The writer is stopped where a look finds a lock held, and killed
    // there: inside its lock.
    Sleep(random() % 20);
    for (int looks = 0; looks < 1000000; ++looks) {
      if (!locks.Any(dravolin::LockState::kHeld)) continue;
      SuspendThread(writer.thread());
      if (locks.Any(dravolin::LockState::kHeld)) break;
      ResumeThread(writer.thread());
    }
    TerminateProcess(writer.handle(), 9);
    WaitForSingleObject(writer.handle(), 5000);
    abandoned += locks.Any(dravolin::LockState::kAbandoned) ? 1 : 0;
  }
  // The last kill's leftovers, taken over by a writer of each build.
  for (const Build build : kBothBuilds) {
    Child after("domain after insert inject after.exe insert qmvdoc after.docx log-self 1", Bits::kSame, build);
    EXPECT_EQ(after.Wait(), 0) << NameOf(build);
  }
  const int broken = dravolin::InspectSection(*v.main) + dravolin::InspectSection(*v.except) +
                     dravolin::InspectSection(*v.qmv) + dravolin::InspectSection(*v.log);
  std::printf("writers of both builds: %d kills, %d of them inside a lock, %d broken invariants after\n", kills,
              abandoned, broken);
  EXPECT_GE(abandoned, kills / 2) << "few kills landed inside a lock: the test proves little";
  EXPECT_EQ(broken, 0);
}

// ---- What this build holds beside the sections ----

// An auto-reset event holds the ready event's name. Looking at it must not
// consume it: with every writer lock held by a hung process, each of many
// first calls answers at once.
TEST(HostObjects, ALookAtTheReadyEventConsumesNothing) {
  ASSERT_FALSE(SectionExists(DRAVOLIN_MAIN_SECTION_NAME));
  const dravolin::win32::UniqueHandle auto_reset(CreateEventA(nullptr, FALSE, FALSE, DRAVOLIN_MAIN_READY_NAME));
  ASSERT_TRUE(auto_reset);
  Api api;
  ASSERT_EQ(api.Q_SetPiece(1), DRAVOLIN_OK);  // creates the section and sets the event
  const std::string held = EventName("locks.held");
  Event held_event(held);
  Child locks("hold-locks " + held);
  ASSERT_TRUE(held_event.WaitFor());
  for (int n = 0; n < 6; ++n) {
    Child first("first-call-ms 1000");
    EXPECT_EQ(first.Wait(), 0) << "first call " << n << " waited for the writer lock";
  }
}

// The library's handles to a registered process: those to it that are not
// the test's own.
std::vector<HANDLE> LibraryHandlesTo(const Child& process) {
  std::vector<HANDLE> found;
  for (std::uintptr_t h = 4; h < 0x10000; h += 4) {
    HANDLE candidate = reinterpret_cast<HANDLE>(h);
    if (candidate != process.handle() && GetProcessId(candidate) == process.pid()) found.push_back(candidate);
  }
  return found;
}

// The host closes one of the library's handles to a registered process by
// mistake and reuses the value for an object of its own: a set event, or a
// handle to a live process of either bitness. While the registered process
// lives, every sweep says so; once it ends, a sweep says so within two
// sweeps, whichever of the two handles was taken; and the library never
// closes the host's object.
TEST(HostObjects, AProcessHandleTheHostClosedAndReusedStaysTheHosts) {
  struct Reuse {
    const char* object;
    Bits bits;  // of the live process, for the process cases
    bool process;
  };
  std::vector<Reuse> reuses = {{"a set event", Bits::kSame, false}, {"a live process", Bits::kSame, true}};
  if (OtherBitnessBuilt()) reuses.push_back({"a live process of the other bitness", Bits::kOther, true});
  Api api;
  ASSERT_EQ(api.SetDefaultProtect(0), DRAVOLIN_OK);
  for (const Reuse& r : reuses) {
    for (int which = 0; which < 2; ++which) {
      const std::string what = std::string(r.object) + ", handle " + std::to_string(which);
      Child registered("sleep 60000");
      Child other("sleep 60000", r.bits);
      ASSERT_TRUE(registered.started() && other.started()) << what;
      ASSERT_EQ(api.AddDepend(registered.pid(), 1), DRAVOLIN_OK);
      ASSERT_EQ(api.Q_SetProtectFlag(), 1);
      const std::vector<HANDLE> library_handles = LibraryHandlesTo(registered);
      ASSERT_EQ(library_handles.size(), 2u) << what << ": the sweeps hold the process twice";
      HANDLE taken = library_handles[static_cast<std::size_t>(which)];
      ASSERT_TRUE(CloseHandle(taken));  // the host's mistake
      std::vector<dravolin::win32::UniqueHandle> own;
      while (own.size() < 64 && (own.empty() || own.back().get() != taken))
        own.emplace_back(r.process ? OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, other.pid())
                                   : CreateEventA(nullptr, TRUE, TRUE, nullptr));
      ASSERT_EQ(own.back().get(), taken) << what << ": the value was not reused";
      for (int sweep = 0; sweep < 3; ++sweep) EXPECT_EQ(api.Q_SetProtectFlag(), 1) << what << ": still alive";
      ASSERT_TRUE(TerminateProcess(registered.handle(), 7));
      WaitForSingleObject(registered.handle(), 5000);
      const int32_t first = api.Q_SetProtectFlag();
      EXPECT_EQ(api.Q_SetProtectFlag(), 0)
          << what << ": the end was not seen within two sweeps (first " << first << ")";
      api.Q_SetProtectFlag();  // sees the slot free, and lets its handles go
      EXPECT_EQ(WaitForSingleObject(taken, 0), r.process ? WAIT_TIMEOUT : WAIT_OBJECT_0)
          << what << ": the library closed the host's object";
      if (r.process) EXPECT_EQ(GetProcessId(taken), other.pid()) << what;
      EXPECT_TRUE(LibraryHandlesTo(registered).empty()) << what << ": the library's handles were not let go";
    }
  }
}

}  // namespace
}  // namespace wine_test
