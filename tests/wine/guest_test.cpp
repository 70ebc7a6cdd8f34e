// The library as a guest in the processes that carry it: hosts that load
// and unload it in a loop, processes that start together onto sections that
// do not exist yet, and hosts that read their last error right after a call.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "api.h"

namespace wine_test {
namespace {

std::vector<Bits> BothBitnesses() {
  std::vector<Bits> bits{Bits::kSame};
  if (OtherBitnessBuilt()) bits.push_back(Bits::kOther);
  return bits;
}

// 5,000 cycles of load, a first call of each section's family, unload: the
// host lives, and holds no more views, handles or TLS indexes than after the
// first cycle; a view handed out in the first cycle still reads the state.
TEST(Guest, ReloadsReuseWhatTheProcessHolds) {
  for (Bits bits : BothBitnesses()) {
    Child host("reload 5000", bits);
    ASSERT_TRUE(host.started());
    EXPECT_EQ(host.Wait(120000), 0) << (bits == Bits::kSame ? "this bitness" : "the other bitness");
  }
}

// Every export leaves the caller's last error and floating-point control
// words as it found them, on its first call and in steady state, with an
// ended process registered.
TEST(Guest, EveryExportKeepsTheCallersLastError) {
  for (Bits bits : BothBitnesses()) {
    Child host("last-error", bits);
    ASSERT_TRUE(host.started());
    EXPECT_EQ(host.Wait(60000), 0) << (bits == Bits::kSame ? "this bitness" : "the other bitness");
  }
}

int StormRounds() {
  const char* rounds = std::getenv("DRAVOLIN_STORM_ROUNDS");
  return rounds != nullptr && std::atoi(rounds) > 0 ? std::atoi(rounds) : 20;
}

bool HasKey(const MainSegment& main, std::uint32_t pid, std::int32_t key) {
  for (int slot = 0; slot < DRAVOLIN_PID_SLOTS; ++slot)
    if (main.ProtectPids[slot] == pid)
      for (std::int32_t k : main.DependKeyRows[slot])
        if (k == key) return true;
  return false;
}

bool InInjectList(const ExceptSegment& except, const std::string& name) {
  for (const NameSlot& slot : except.InjectExcept.Names)
    if (name == slot.Text) return true;
  return false;
}

bool InQmvTable(const QmvSegment& qmv, std::uint32_t pid) {
  for (std::uint32_t id : qmv.QmvPids)
    if (id == pid) return true;
  return false;
}

// 32 processes of both bitnesses are released at once onto sections that do
// not exist yet, each making one registration, one list insert and one
// document-protection registration as its first calls. Every write is
// found, and DefaultProtect starts at 1; the sections are gone between
// rounds. DRAVOLIN_STORM_ROUNDS sets the rounds (the soak script runs more).
TEST(Guest, StartUpStormsKeepEveryWrite) {
  constexpr int kProcesses = 32;
  constexpr std::int32_t kKey = 7;
  const int rounds = StormRounds();
  int writes_found = 0;
  for (int round = 0; round < rounds; ++round) {
    ASSERT_FALSE(SectionExists(DRAVOLIN_MAIN_SECTION_NAME)) << "another process holds the sections: round " << round;
    const std::string tag = "storm." + std::to_string(GetCurrentProcessId()) + "." + std::to_string(round);
    Counter ready(tag + ".ready");
    Counter written(tag + ".written");
    Event go(tag + ".go");
    Event finish(tag + ".finish");
    std::vector<std::unique_ptr<Child>> children;
    for (int i = 0; i < kProcesses; ++i) {
      const Bits bits = i % 2 == 1 && OtherBitnessBuilt() ? Bits::kOther : Bits::kSame;
      const std::string commands = "count " + tag + ".ready wait " + tag + ".go storm-writes " + std::to_string(kKey) +
                                   " count " + tag + ".written wait " + tag + ".finish";
      // Under load Wine now and then refuses a start for a moment: try again.
      for (int attempt = 0; attempt < 5; ++attempt) {
        auto child = std::make_unique<Child>(commands, bits);
        if (child->started()) {
          children.push_back(std::move(child));
          break;
        }
        Sleep(100);
      }
      ASSERT_EQ(children.size(), static_cast<std::size_t>(i + 1)) << "round " << round << ": " << GetLastError();
    }
    ASSERT_TRUE(ready.AwaitCount(kProcesses, 60000)) << "round " << round;
    go.Set();
    const bool all_written = written.AwaitCount(kProcesses, 60000);
    {
      const Views views;
      ASSERT_TRUE(views.main && views.except && views.qmv) << "round " << round;
      EXPECT_EQ(views.main->DefaultProtect, 1) << "round " << round;
      for (const auto& child : children) {
        const std::string name = "storm-" + std::to_string(child->pid()) + ".exe";
        const bool registered = HasKey(*views.main, child->pid(), kKey);
        const bool listed = InInjectList(*views.except, name);
        const bool qmv = InQmvTable(*views.qmv, child->pid());
        EXPECT_TRUE(registered && listed && qmv)
            << "round " << round << ", process " << child->pid() << ": registered " << registered << ", listed "
            << listed << ", document protection " << qmv;
        writes_found += registered + listed + qmv;
      }
    }
    finish.Set();
    for (const auto& child : children) EXPECT_EQ(child->Wait(60000), 0) << "round " << round;
    ASSERT_TRUE(all_written) << "round " << round;
  }
  std::printf("%d rounds of %d processes: %d of %d writes found\n", rounds, kProcesses, writes_found,
              rounds * kProcesses * 3);
}

// With DefaultProtect set to 0 on purpose and every writer lock held by a
// hung process, a new process's first call on the main section takes no
// longer than any first call: it does not wait for the lock (2 s).
TEST(Guest, FirstCallNeverWaitsOnAnInitialisedSection) {
  for (Bits bits : BothBitnesses()) {
    const char* which = bits == Bits::kSame ? "this bitness" : "the other bitness";
    Api api;
    ASSERT_EQ(api.SetDefaultProtect(0), DRAVOLIN_OK);
    const std::string held = EventName("locks.held");
    Event held_event(held);
    Child locks("hold-locks " + held);
    ASSERT_TRUE(held_event.WaitFor()) << which;
    Child first("first-call-ms 1000", bits);
    EXPECT_EQ(first.Wait(), 0) << which << ": the first call waited for the writer lock";
  }
}

}  // namespace
}  // namespace wine_test
