// The sweeps' held handles, through the two sweeps that use them
// (Q_SetProtectFlag over the protected-process table, P_GetProtectFlag(1)
// over the document-protection table): every answer exact, at the cost of
// one zero-time wait per 64 held handles and one open per change.
#include <algorithm>
#include <string>
#include <vector>

#include "common/slot_search.h"
#include "document/qmv_processes.h"
#include "fixture.h"
#include "flag_queries.h"
#include "protect/protected_processes.h"

namespace dravolin::testing {
namespace {

// Each slot's process is held twice: the sweeps take turns with the handles.
constexpr int kHandlesPerProcess = 2;

// One table, through its exports.
struct Table {
  const char* name;
  std::int32_t (*add)(LibraryState&, std::uint32_t);
  std::int32_t (*del)(LibraryState&, std::uint32_t);
  // One sweep (the document flag's throttle is moved past first); its answer.
  std::int32_t (*sweep)(LibraryState&, sim::SimKernel&);
  int (*registered)(LibraryState&);  // the ids in the table
};
void PrintTo(const Table& t, std::ostream* os) { *os << t.name; }

const Table kTables[] = {
    {"protected processes", [](LibraryState& s, std::uint32_t pid) { return AddDepend(s, pid, 1); },
     [](LibraryState& s, std::uint32_t pid) -> std::int32_t {
       return DelDepend(s, pid, 0) == Removal::kNotRegistered ? DRAVOLIN_OK : DRAVOLIN_FAILED;
     },
     [](LibraryState& s, sim::SimKernel&) { return SetProtectFlag(s); },
     [](LibraryState& s) { return CountNonZero(s.Attach<MainSegment>()->ProtectPids); }},
    {"document protection", AddQmvDepend, DelQmvDepend,
     [](LibraryState& s, sim::SimKernel& kernel) {
       kernel.tick += 1001;
       return GetQmvProtectFlag(s, kQmvSweepMode);
     },
     [](LibraryState& s) { return CountNonZero(s.Attach<QmvSegment>()->QmvPids); }},
};

class ProcessWatchTest : public OneProcessTest, public ::testing::WithParamInterface<Table> {
 protected:
  const Table& table = GetParam();
  std::int32_t Sweep() { return table.sweep(p.state, kernel); }
  struct Cost {
    int opens, waits;
  };
  Cost SweepCost() {
    const int opens = kernel.process_opens, waits = kernel.process_waits;
    Sweep();
    return {kernel.process_opens - opens, kernel.process_waits - waits};
  }
};

// A sweep opens only what is new and asks the held handles 64 at a time;
// a process that ends while its handle is held is found by the next
// sweep, at one more wait, and its handle goes when its slot is freed.
TEST_P(ProcessWatchTest, SweepCostsWhatChanged) {
  std::uint32_t pids[254];
  for (std::uint32_t& pid : pids) {
    pid = kernel.StartProcess();
    ASSERT_EQ(table.add(p.state, pid), DRAVOLIN_OK);
  }
  const Cost first = SweepCost();
  EXPECT_EQ(first.opens, 254) << table.name;
  EXPECT_EQ(first.waits, 4) << table.name << ": 254 handles, 64 a wait";
  const Cost again = SweepCost();
  EXPECT_EQ(again.opens, 0) << table.name << ": nothing changed";
  EXPECT_EQ(again.waits, 4) << table.name;
  EXPECT_EQ(kernel.probes, 0) << table.name << ": no process probed on its own";

  kernel.EndProcess(pids[100]);
  const int handles_before = kernel.OpenProcessHandles();
  EXPECT_EQ(Sweep(), 1) << table.name;
  EXPECT_EQ(kernel.OpenProcessHandles(), handles_before) << table.name << ": still held until its slot is seen free";
  const Cost after_end = SweepCost();
  EXPECT_EQ(after_end.opens, 0) << table.name;
  EXPECT_EQ(after_end.waits, 4) << table.name << ": the ended one was freed";
  EXPECT_EQ(kernel.OpenProcessHandles(), handles_before - kHandlesPerProcess) << table.name;
}

// Many registered processes end together: the next sweep finds them all
// at the cost of a few waits, not one wait per ended process; and where the
// host took over a handle of one of them, that one is still told apart.
TEST_P(ProcessWatchTest, ManyEndingTogetherCostAFewWaits) {
  for (const bool taken_over : {false, true}) {
    Process& host = Spawn();
    std::uint32_t pids[128];
    for (std::uint32_t& pid : pids) {
      pid = kernel.StartProcess();
      ASSERT_EQ(table.add(host.state, pid), DRAVOLIN_OK);
    }
    ASSERT_EQ(table.sweep(host.state, kernel), 1);
    if (taken_over) {  // a handle of the last one becomes the host's set event
      const std::vector<OsHandle> held = kernel.ProcessHandlesOf(host.pid());
      kernel.StrayClose(held.back());
      bool existed = false;
      ASSERT_EQ(host.os.sections.CreateNamedEvent("host's own", true, &existed), held.back());
    }
    for (int i = 64; i < 128; ++i) kernel.EndProcess(pids[i]);  // the second batch of 64, all of it
    const int waits = kernel.process_waits;
    EXPECT_EQ(table.sweep(host.state, kernel), 1) << table.name;
    EXPECT_LE(kernel.process_waits - waits, taken_over ? 72 : 6) << table.name << ": a wait per ended process";
    EXPECT_EQ(table.registered(host.state), 64) << table.name << ": the ended ones freed, the live ones kept";
    End(host);
  }
}

// The handles are asked 64 at a time: a process that ends in the first or
// the last slot of a batch, or in the last slot of the table, is found and
// freed like any other, in a full table and alone in an empty one.
TEST_P(ProcessWatchTest, AProcessEndingAtEachEdgeOfABatchIsFound) {
  for (const int slot : {0, 63, 64, 127, 128, 191, 192, 253, 254}) {
    for (const bool alone : {false, true}) {
      Process& host = Spawn();
      std::uint32_t pids[DRAVOLIN_PID_SLOTS];
      for (std::uint32_t& pid : pids) {
        pid = kernel.StartProcess();
        ASSERT_EQ(table.add(host.state, pid), DRAVOLIN_OK);
      }
      for (int i = 0; alone && i < DRAVOLIN_PID_SLOTS; ++i) {
        if (i != slot) {
          ASSERT_EQ(table.del(host.state, pids[i]), DRAVOLIN_OK);
        }
      }
      const int registered = alone ? 1 : DRAVOLIN_PID_SLOTS;
      ASSERT_EQ(table.sweep(host.state, kernel), 1);
      kernel.EndProcess(pids[slot]);
      const int handles = kernel.OpenProcessHandles();
      EXPECT_EQ(table.sweep(host.state, kernel), alone ? 0 : 1) << table.name << ", slot " << slot;
      EXPECT_EQ(table.registered(host.state), registered - 1) << table.name << ", slot " << slot;
      table.sweep(host.state, kernel);  // sees the slot free, and lets its handles go
      EXPECT_EQ(kernel.OpenProcessHandles(), handles - kHandlesPerProcess) << table.name << ", slot " << slot;
      End(host);
      for (const std::uint32_t pid : pids) kernel.EndProcess(pid);
    }
  }
}

// Exact at every sweep: a process that ends between two sweeps, a slot
// that another process freed and reused for a new id, and a process that
// cannot be opened (alive, asked again at every sweep).
TEST_P(ProcessWatchTest, EveryAnswerIsExact) {
  const std::uint32_t first = kernel.StartProcess();
  ASSERT_EQ(table.add(p.state, first), DRAVOLIN_OK);
  EXPECT_EQ(Sweep(), 1) << table.name;
  kernel.EndProcess(first);
  EXPECT_EQ(Sweep(), 0) << table.name << ": ended between two sweeps";

  Process& other = Spawn();
  const std::uint32_t second = kernel.StartProcess();
  ASSERT_EQ(table.add(other.state, second), DRAVOLIN_OK);
  EXPECT_EQ(Sweep(), 1) << table.name;
  const std::uint32_t third = kernel.StartProcess();
  ASSERT_EQ(table.del(other.state, second), DRAVOLIN_OK);
  ASSERT_EQ(table.add(other.state, third), DRAVOLIN_OK);  // the same slot, another id
  kernel.EndProcess(second);
  const int opens = kernel.process_opens;
  EXPECT_EQ(Sweep(), 1) << table.name << ": the slot's new id is alive";
  EXPECT_EQ(kernel.process_opens, opens + 1) << table.name << ": opened for the new id";
  EXPECT_EQ(kernel.OpenProcessHandles(), kHandlesPerProcess) << table.name << ": the old id's handles closed";
  kernel.EndProcess(third);
  EXPECT_EQ(Sweep(), 0) << table.name;

  const std::uint32_t refused = kernel.StartProcess();
  kernel.RefuseOpen(refused);
  ASSERT_EQ(table.add(p.state, refused), DRAVOLIN_OK);
  EXPECT_EQ(Sweep(), 1) << table.name << ": a refused open means alive";
  const int refused_opens = kernel.process_opens;
  EXPECT_EQ(Sweep(), 1) << table.name;
  EXPECT_EQ(kernel.process_opens, refused_opens + 1) << table.name << ": asked again at every sweep";

  const std::uint32_t never = 0x7FFFFF00;  // no such process
  ASSERT_EQ(table.add(p.state, never), DRAVOLIN_OK);
  EXPECT_EQ(Sweep(), 1) << table.name;
  ASSERT_EQ(table.del(p.state, refused), DRAVOLIN_OK);
  EXPECT_EQ(Sweep(), 0) << table.name << ": an id of no process is gone at once";
}

// A process's held handles go with it.
TEST_P(ProcessWatchTest, HandlesGoWithTheProcess) {
  Process& sweeper = Spawn();
  for (int i = 0; i < 10; ++i) ASSERT_EQ(table.add(p.state, kernel.StartProcess()), DRAVOLIN_OK);
  table.sweep(sweeper.state, kernel);
  EXPECT_EQ(kernel.OpenProcessHandles(), 10 * kHandlesPerProcess) << table.name;
  End(sweeper);
  EXPECT_EQ(kernel.OpenProcessHandles(), 0) << table.name;
}

// A host closes one of the handles held for a registered process by
// mistake, and the value comes back for an object of the host's own: a set
// event, a handle to an ended process, or one to a live process. While the
// registered process lives, it is alive; once it ends, a sweep says so
// within two sweeps, whichever handle was taken; and the host's object is
// never closed, while every handle the watch opened is.
TEST_P(ProcessWatchTest, AHandleValueTheHostTookOverMisleadsAtMostOneSweep) {
  struct Reuse {
    const char* object;
    OsHandle (*make)(sim::SimKernel& kernel, sim::SimProcess& host);  // the host's own object
  };
  const Reuse reuses[] = {
      {"a set event",
       [](sim::SimKernel&, sim::SimProcess& host) {
         bool existed = false;
         const OsHandle event = host.sections.CreateNamedEvent("host's own event", true, &existed);
         return event;
       }},
      {"an ended process",
       [](sim::SimKernel& kernel, sim::SimProcess& host) {
         const std::uint32_t other = kernel.StartProcess();
         ProcessProbe why = ProcessProbe::kRunning;
         const OsHandle handle = host.processes.OpenProcessToWatch(other, &why);
         kernel.EndProcess(other);
         return handle;
       }},
      {"a live process",
       [](sim::SimKernel& kernel, sim::SimProcess& host) {
         ProcessProbe why = ProcessProbe::kRunning;
         return host.processes.OpenProcessToWatch(kernel.StartProcess(), &why);
       }},
  };
  for (const Reuse& r : reuses) {
    for (int which = 0; which < kHandlesPerProcess; ++which) {
      const std::string what = std::string(table.name) + ", handle " + std::to_string(which) + " taken for " + r.object;
      Process& host = Spawn();
      const std::uint32_t registered = kernel.StartProcess();
      ASSERT_EQ(table.add(host.state, registered), DRAVOLIN_OK) << what;
      ASSERT_EQ(table.sweep(host.state, kernel), 1) << what;
      const std::vector<OsHandle> held = kernel.ProcessHandlesOf(host.pid());
      ASSERT_EQ(held.size(), static_cast<std::size_t>(kHandlesPerProcess)) << what;
      kernel.StrayClose(held[which]);
      const OsHandle own = r.make(kernel, host.os);
      ASSERT_EQ(own, held[which]) << what << ": the value was not reused";
      for (int sweep = 0; sweep < 3; ++sweep) EXPECT_EQ(table.sweep(host.state, kernel), 1) << what << ", still alive";
      kernel.EndProcess(registered);
      const std::int32_t first = table.sweep(host.state, kernel);
      const std::int32_t second = table.sweep(host.state, kernel);
      EXPECT_EQ(second, 0) << what << ": the end was not seen within two sweeps (first said " << first << ")";
      table.sweep(host.state, kernel);  // sees the slot free, and lets its handles go
      EXPECT_TRUE(kernel.HandleExists(own)) << what << ": the host's object was closed";
      std::vector<OsHandle> left = kernel.ProcessHandlesOf(host.pid());
      left.erase(std::remove(left.begin(), left.end(), own), left.end());
      EXPECT_TRUE(left.empty()) << what << ": " << left.size() << " handles of the watch left open";
      End(host);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Tables, ProcessWatchTest, ::testing::ValuesIn(kTables),
                         [](const ::testing::TestParamInfo<Table>& info) {
                           return info.index == 0 ? "ProtectedProcesses" : "DocumentProtection";
                         });

}  // namespace
}  // namespace dravolin::testing
