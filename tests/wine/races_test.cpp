// Many writers at once, of both bitnesses, on the process and window tables:
// every table stays consistent and holds exactly what the writers' plans say.
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "api.h"
#include "stress_plan.h"

namespace wine_test {
namespace {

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

TEST(Races, ProcessTableStaysConsistentUnderManyWriters) {
  Api api;
  MainSegment* const main = api.Q_GetShareData();
  api.Q_SetProtect(1003, 0);  // no registration left by another test
  // Without window scans the writers do nothing but touch the table, which
  // makes their operations overlap the most.
  api.SetDefaultProtect(0);
  RunPlans("stress-depend", "stress.start");
  const Registrations model = Replay(stress::PlanOp);
  const Registrations table = TableOf(main);
  const int violations = CountInvariantViolations(main);
  std::printf("process table: %d AddDepend/DelDepend calls from %d processes, %d invariant violations\n",
              kChildren * kOpsPerChild, kChildren, violations);
  EXPECT_EQ(violations, 0);
  EXPECT_EQ(table, model) << "no registration lost or doubled";
  EXPECT_EQ(api.Q_GetProtectCount(), static_cast<int32_t>(model.size()));
  EXPECT_EQ(main->ProtectCount, static_cast<int32_t>(model.size()));
}

TEST(Races, WindowTableStaysConsistentUnderManyWriters) {
  Api api;
  MainSegment* const main = api.Q_GetShareData();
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
  for (int i = 0; i < main->DependWindowCount; ++i) {
    const DependWindowEntry& e = main->DependWindowEntries[i];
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
    const auto entries = EntriesOf(main, children[i]->pid());
    if (entries.size() != model.size())
      std::printf("child %d (%s): %zu entries, %zu expected\n", i, BitsOf(i) == Bits::kOther ? "other" : "same",
                  entries.size(), model.size());
    violations += entries.size() != model.size();
  }
  std::printf("window table: %d AddDependHwnd/DelDependHwnd calls from %d processes, %d invariant violations\n",
              window_children * kOpsPerChild, window_children, violations);
  EXPECT_EQ(violations, 0);
  EXPECT_LE(main->DependWindowCount, 100);
  finish.Set();
  for (auto& c : children) EXPECT_EQ(c->Wait(), 0);
}

// Every child writes the same process ids, each with keys of its own: the
// slots of the table are contended, and the outcome is still fixed.
TEST(Races, SharedProcessIdsStayInOneSlotEachUnderManyWriters) {
  Api api;
  MainSegment* const main = api.Q_GetShareData();
  api.Q_SetProtect(1003, 0);  // no registration left by another test
  RunPlans("stress-shared", "shared.start");
  const Registrations model = Replay(stress::SharedOp);
  const Registrations table = TableOf(main);
  const int violations = CountInvariantViolations(main);
  std::printf("shared ids: %d AddDepend/DelDepend calls from %d processes on %d shared ids, %d invariant violations\n",
              kChildren * kOpsPerChild, kChildren, stress::kSharedPids, violations);
  EXPECT_EQ(violations, 0);
  EXPECT_EQ(table, model) << "no key lost or doubled, no id in two slots";
}

}  // namespace
}  // namespace wine_test
