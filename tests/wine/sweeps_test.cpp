// The liveness sweeps with real processes of both bitnesses: every host's
// mode-1 evaluation of P_GetProtectFlag drops the registered processes
// that have ended by then, whoever swept before it.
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

}  // namespace
}  // namespace wine_test
