// The liveness sweeps with real processes of both bitnesses: every host's
// mode-1 evaluation of P_GetProtectFlag drops the registered processes
// that have ended by then, whoever swept before it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "api.h"

namespace wine_test {
namespace {

Bits Alternate(int i) { return i % 2 == 1 && OtherBitnessBuilt() ? Bits::kOther : Bits::kSame; }

// Hosts that each evaluate P_GetProtectFlag(1) once, for the first time,
// when `go` is set, and expect 0. Answers the number that got it.
class WaitingHosts {
 public:
  WaitingHosts(int n, const std::string& go) {
    for (int i = 0; i < n; ++i)
      hosts_.push_back(std::make_unique<Child>("wait " + go + " expect-qmv-flag 1 0", Alternate(i)));
  }
  int AnsweringZero() {
    int zero = 0;
    for (const auto& host : hosts_) zero += host->Wait(60000) == 0 ? 1 : 0;
    return zero;
  }

 private:
  std::vector<std::unique_ptr<Child>> hosts_;
};

// Host A sweeps while the registered process lives; the process ends right
// after; the other hosts' first evaluations, made at once, answer 0, and so
// does A's own next one.
TEST(Sweeps, AProcessThatEndsRightAfterAnotherHostsSweepIsNotCounted) {
  for (const int hosts : {2, 16}) {
    Api api;
    api.Q_SetProtect(1003, 0);
    const std::string tag = std::to_string(hosts);
    const std::string registered = EventName(("sweeps.registered." + tag).c_str()),
                      ended = EventName(("sweeps.end." + tag).c_str()),
                      swept = EventName(("sweeps.swept." + tag).c_str()), go = EventName(("sweeps.go." + tag).c_str());
    Event registered_event(registered), end_event(ended), swept_event(swept), go_event(go);
    Child document_process("qmv-self signal " + registered + " wait " + ended);
    ASSERT_TRUE(registered_event.WaitFor());
    WaitingHosts others(hosts - 1, go);
    Child first("expect-qmv-flag 1 1 signal " + swept + " wait " + go + " sleep 1100 expect-qmv-flag 1 0");
    ASSERT_TRUE(swept_event.WaitFor());
    end_event.Set();
    ASSERT_EQ(document_process.Wait(), 0);
    go_event.Set();
    const int zero = others.AnsweringZero();
    EXPECT_EQ(zero, hosts - 1) << hosts << " hosts: the others' first evaluations after the end";
    EXPECT_EQ(first.Wait(), 0) << hosts << " hosts: the sweeping host's next evaluation";
    std::printf("%d hosts: the sweeping host answered 1 before the end and 0 after; %d of %d others answered 0\n",
                hosts, zero, hosts - 1);
  }
}

// Sixteen hosts released together onto a table whose only registered
// process has ended: each answers 0, though the others sweep at the same
// moment.
TEST(Sweeps, HostsEvaluatingTogetherEachDropTheEndedProcess) {
  Api api;
  api.Q_SetProtect(1003, 0);
  {
    Child document_process("qmv-self");
    ASSERT_EQ(document_process.Wait(), 0);
  }
  const std::string go = EventName("sweeps.together");
  Event go_event(go);
  WaitingHosts hosts(16, go);
  Sleep(500);  // every host is loaded and waiting
  go_event.Set();
  const int zero = hosts.AnsweringZero();
  EXPECT_EQ(zero, 16);
  std::printf("16 hosts together: %d answered 0\n", zero);
}

// A process that waits until told to end.
class LiveProcess {
 public:
  explicit LiveProcess(const char* tag) : end_(EventName(tag)), child_("wait " + EventName(tag)) {}
  std::uint32_t pid() const { return child_.pid(); }
  void End() {
    end_.Set();
    EXPECT_EQ(child_.Wait(), 0);
  }

 private:
  Event end_;
  Child child_;
};

// One table through its exports, swept again and again by this process,
// which keeps its handles between sweeps.
struct SweptTable {
  const char* name;
  std::function<int32_t(uint32_t)> add, del;
  std::function<int32_t()> sweep;
};

// Every answer exact while the handles are held: a process that ends
// between two sweeps, a slot freed and reused for another process, and an
// id of no process (it cannot be opened).
TEST(Sweeps, HeldHandlesKeepEveryAnswerExact) {
  Api api;
  const SweptTable tables[] = {
      {"Q_SetProtectFlag", [&](uint32_t pid) { return api.AddDepend(pid, 1); },
       [&](uint32_t pid) { return api.DelDepend(pid, 0); }, [&] { return api.Q_SetProtectFlag(); }},
      {"P_GetProtectFlag(1)", [&](uint32_t pid) { return api.AddQMVDepend(pid); },
       [&](uint32_t pid) { return api.DelQMVDepend(pid); },
       [&] {
         Sleep(1050);  // past the throttle: an evaluation of its own
         return api.P_GetProtectFlag(1);
       }},
  };
  api.SetDefaultProtect(0);
  for (const SweptTable& t : tables) {
    api.Q_SetProtect(1003, 0);
    LiveProcess first("held.first");
    ASSERT_EQ(t.add(first.pid()), DRAVOLIN_OK);
    EXPECT_EQ(t.sweep(), 1) << t.name;
    first.End();
    EXPECT_EQ(t.sweep(), 0) << t.name << ": ended between two sweeps, while its handle was held";

    LiveProcess second("held.second"), third("held.third");
    ASSERT_EQ(t.add(second.pid()), DRAVOLIN_OK);
    EXPECT_EQ(t.sweep(), 1) << t.name;
    ASSERT_EQ(t.del(second.pid()), DRAVOLIN_OK);
    ASSERT_EQ(t.add(third.pid()), DRAVOLIN_OK);  // the freed slot, another id
    second.End();
    EXPECT_EQ(t.sweep(), 1) << t.name << ": the slot's new process lives";
    third.End();
    EXPECT_EQ(t.sweep(), 0) << t.name;

    ASSERT_EQ(t.add(0x7FFFFFF0u), DRAVOLIN_OK);  // no such process: it cannot be opened
    EXPECT_EQ(t.sweep(), 0) << t.name;
  }
  api.SetDefaultProtect(1);
  api.Q_SetProtect(1003, 0);
}

}  // namespace
}  // namespace wine_test
