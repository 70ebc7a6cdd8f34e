// Peers of another build on the same sections: what this build holds
// beside them (the ready event, the handles of the sweeps) must leave such
// a peer, and all it stored, as it was.
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "document/qmv_processes.h"
#include "fixture.h"
#include "flag_queries.h"
#include "layout_peer.h"
#include "protect/protected_processes.h"
#include "protect/scalar_settings.h"

namespace dravolin::testing {
namespace {

class PeersTest : public SimTest {
 protected:
  // Waits for the main section's writer lock, counted from now on.
  int MainLockWaits() const { return main_lock_waits_; }
  void CountMainLockWaits() {
    kernel.on_wait = [this](const std::string& name) { main_lock_waits_ += name == DRAVOLIN_MAIN_WRITER_LOCK_NAME; };
  }
  void TearDown() override { kernel.on_wait = nullptr; }

 private:
  int main_lock_waits_ = 0;
};

// What a peer stores into the main section it made, before this build's
// first call there.
struct PeerStore {
  const char* what;
  void (*store)(MainSegment& main);
  std::int32_t default_protect;  // as the peer left it
};

// A section made by a peer that knows no ready event is initialised,
// whatever it holds: this build's first call keeps every byte of it.
TEST_F(PeersTest, AFirstCallKeepsWhatAPeerStoredInTheSectionItMade) {
  const PeerStore stores[] = {
      {"SetDefaultProtect(0)", [](MainSegment& m) { m.DefaultProtect = 0; }, 0},
      {"the 1003 reset", [](MainSegment& m) { std::memset(&m, 0, sizeof m); }, 0},
      {"its initial store alone", [](MainSegment&) {}, 1},
      {"SetDefaultProtect(7) and a piece", [](MainSegment& m) { m.DefaultProtect = 7, m.Piece = 42; }, 7},
  };
  for (const PeerStore& s : stores) {
    LayoutPeer peer(kernel);
    ASSERT_TRUE(peer) << s.what;
    s.store(*peer.operator->());
    const std::vector<std::uint8_t> before(Section(DRAVOLIN_MAIN_SECTION_NAME),
                                           Section(DRAVOLIN_MAIN_SECTION_NAME) + sizeof(MainSegment));
    Process& p = Spawn();
    GetPiece(p.state);
    EXPECT_EQ(peer->DefaultProtect, s.default_protect) << s.what;
    EXPECT_EQ(std::memcmp(before.data(), Section(DRAVOLIN_MAIN_SECTION_NAME), before.size()), 0)
        << s.what << ": the first call changed the peer's section";
    End(p);
  }
}

// The last process of this build leaves while a peer keeps the section:
// with it go the ready event, and what it stored must not be undone by the
// next process of this build.
TEST_F(PeersTest, WhatThisBuildStoredOutlivesItsLastProcessWhileAPeerHoldsTheSection) {
  Process& a = Spawn();
  ASSERT_EQ(SetDefaultProtect(a.state, 0), DRAVOLIN_OK);
  LayoutPeer peer(kernel);
  End(a);
  ASSERT_FALSE(kernel.ObjectExists(DRAVOLIN_MAIN_READY_NAME));
  Process& b = Spawn();
  EXPECT_EQ(GetPiece(b.state), 0);
  EXPECT_EQ(peer->DefaultProtect, 0) << "the operator's 0 was undone by the next first call";
}

// The first process of this build to meet a peer's section with
// DefaultProtect 0 waits for the writer lock once (such a peer stores its
// initial value under it), and sets the ready event before it waits: no
// later process of this build waits, and none stores, even when the lock's
// holder hangs and is then killed.
TEST_F(PeersTest, OnlyTheFirstProcessOfThisBuildWaitsOnAPeersSection) {
  LayoutPeer peer(kernel);
  peer->DefaultProtect = 0;
  kernel.HoldMutexElsewhere(DRAVOLIN_MAIN_WRITER_LOCK_NAME);
  CountMainLockWaits();
  Process& first = Spawn();
  EXPECT_EQ(GetPiece(first.state), 0);
  EXPECT_EQ(MainLockWaits(), 1);
  Process& later = Spawn();
  EXPECT_EQ(GetPiece(later.state), 0);
  EXPECT_EQ(MainLockWaits(), 1) << "a later first call waited for the lock";
  EXPECT_EQ(peer->DefaultProtect, 0);
}

// A creator of this build that dies between its create and its store,
// while a process of this build holds the event and the writer lock (as one
// that attached meanwhile does): the next to take the lock over makes the
// store. The same death with only a peer holding the section cannot be told
// from a peer's own 0, and the 0 stands.
TEST_F(PeersTest, ACreatorOfThisBuildThatDiedIsCompletedOnlyWhileThisBuildHoldsTheEvent) {
  for (const bool this_build_holds : {true, false}) {
    const char* which = this_build_holds ? "a process of this build holds the section" : "only a peer holds it";
    std::optional<Process*> holder;
    {
      Process& creator = Spawn();
      // The creator's state between its create and its store.
      SectionOs& os = creator.os.sections;
      bool existed = false;
      const OsHandle lock = os.CreateNamedMutex(DRAVOLIN_MAIN_WRITER_LOCK_NAME);
      ASSERT_EQ(os.WaitMutex(lock, 0), LockWait::kAcquired);
      os.CreateSection(DRAVOLIN_MAIN_SECTION_NAME, sizeof(MainSegment), &existed);
      os.CreateNamedEvent(DRAVOLIN_MAIN_READY_NAME, false, &existed);
      LayoutPeer peer(kernel);  // opens: no store of its own
      if (this_build_holds) {
        holder = &Spawn();
        (*holder)->os.sections.CreateNamedEvent(DRAVOLIN_MAIN_READY_NAME, true, &existed);
        (*holder)->os.sections.CreateNamedMutex(DRAVOLIN_MAIN_WRITER_LOCK_NAME);
      }
      kernel.EndProcess(creator.pid());
      End(creator);
      Process& next = Spawn();
      EXPECT_EQ(GetPiece(next.state), 0) << which;
      EXPECT_EQ(peer->DefaultProtect, this_build_holds ? 1 : 0) << which;
      EXPECT_EQ(SetDomain(next.state, "after"), DRAVOLIN_OK) << which << ": the abandoned lock was not taken over";
      End(next);
      if (holder) End(**holder);
    }
    ASSERT_FALSE(kernel.ObjectExists(DRAVOLIN_MAIN_SECTION_NAME)) << which;
  }
}

// A host closes a handle of the sweeps by mistake, and its value is reused
// for a set event of the host's own. The next sweep does not take the event
// for the end of the process, and the library never closes the host's event.
TEST_F(PeersTest, AHandleTheHostClosedAndReusedIsNeitherAnEndNorClosed) {
  Process& host = Spawn();
  const std::uint32_t live = kernel.StartProcess();
  ASSERT_EQ(AddDepend(host.state, live, 1), DRAVOLIN_OK);
  ASSERT_EQ(SetProtectFlag(host.state), 1);
  const std::vector<OsHandle> held = kernel.ProcessHandlesOf(host.pid());
  ASSERT_EQ(held.size(), 2u) << "the process is held twice";
  kernel.StrayClose(held[0]);
  bool existed = false;
  const OsHandle event = host.os.sections.CreateNamedEvent("host's own event", false, &existed);
  ASSERT_EQ(event, held[0]) << "the value was not reused";
  host.os.sections.SetEvent(event);

  EXPECT_EQ(SetProtectFlag(host.state), 1) << "the live registration was freed";
  EXPECT_EQ(GetProtectCount(host.state), 1);
  ASSERT_EQ(DelDepend(host.state, live, 1), Removal::kNotRegistered);
  ASSERT_EQ(SetProtectFlag(host.state), 0);
  EXPECT_TRUE(kernel.HandleExists(event)) << "the library closed the host's event";
  EXPECT_EQ(kernel.ProcessHandlesOf(host.pid()).size(), 0u) << "the handle opened anew was not closed";
}

// An id whose open finds no process is asked again under the writer lock
// before its slot is freed: a new process that took the id in between (and
// so owns the registration now) keeps it, in both tables.
TEST_F(PeersTest, AnIdReusedBetweenTheProbeAndTheLockIsNotFreed) {
  struct Table {
    const char* name;
    std::int32_t (*add)(LibraryState&, std::uint32_t);
    std::int32_t (*sweep)(LibraryState&);  // the evaluation that sweeps, and its flag
    int (*count)(LibraryState&);
  };
  const Table tables[] = {
      {"protected processes", [](LibraryState& s, std::uint32_t pid) { return AddDepend(s, pid, 1); },
       [](LibraryState& s) { return SetProtectFlag(s); }, [](LibraryState& s) { return GetProtectCount(s); }},
      {"document protection", [](LibraryState& s, std::uint32_t pid) { return AddQmvDepend(s, pid); },
       [](LibraryState& s) { return GetQmvProtectFlag(s, kQmvSweepMode); },
       [](LibraryState& s) {
         int n = 0;
         for (std::uint32_t id : s.Attach<QmvSegment>()->QmvPids) n += id != 0 ? 1 : 0;
         return n;
       }},
  };
  for (const Table& t : tables) {
    Process& host = Spawn();
    const std::uint32_t never = kernel.StartProcess() + 400;  // an id no process has had yet
    ASSERT_EQ(t.add(host.state, never), DRAVOLIN_OK) << t.name;
    kernel.on_wait = [&](const std::string&) {
      if (!kernel.IsAlive(never)) kernel.StartProcessWithId(never);
    };
    EXPECT_EQ(t.sweep(host.state), 1) << t.name;
    kernel.on_wait = nullptr;
    EXPECT_EQ(t.count(host.state), 1) << t.name << ": the new process's registration was freed";
    End(host);
  }
}

}  // namespace
}  // namespace dravolin::testing
