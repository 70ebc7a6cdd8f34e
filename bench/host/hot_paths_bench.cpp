// Figures for the library's hot paths over the simulated OS (host build).
// They report costs; nothing here passes or fails.
#include <benchmark/benchmark.h>

#include <string>

#include "lists/name_lists.h"
#include "platform/sim/sim_os.h"
#include "protect/protected_processes.h"
#include "sections/library_state.h"

namespace dravolin {
namespace {

struct Machine {
  sim::SimKernel kernel;
  sim::SimProcess os{kernel};
  LibraryState state{os.platform()};
};

// The hot query answered from its cache, as almost every call is.
void BM_ProtectFlagCached(benchmark::State& s) {
  Machine m;
  GetProtectFlag(m.state, m.state.os().processes);
  for (auto _ : s) benchmark::DoNotOptimize(GetProtectFlag(m.state, m.state.os().processes));
}
BENCHMARK(BM_ProtectFlagCached);

// A full evaluation: two list tests over full lists and a 255-slot count.
void BM_ProtectFlagEvaluation(benchmark::State& s) {
  Machine m;
  for (int i = 0; i < 254; ++i) {
    InsertName(m.state, NameList::kExcept, ("entry" + std::to_string(i) + ".exe").c_str());
    InsertName(m.state, NameList::kInjectExcept, ("inject" + std::to_string(i) + ".exe").c_str());
  }
  for (auto _ : s) {
    m.kernel.tick += 1001;
    benchmark::DoNotOptimize(GetProtectFlag(m.state, m.state.os().processes));
  }
}
BENCHMARK(BM_ProtectFlagEvaluation);

void BM_ListTestFullCursorList(benchmark::State& s) {
  Machine m;
  for (int i = 0; i < 254; ++i) InsertName(m.state, NameList::kExcept, ("entry" + std::to_string(i) + ".exe").c_str());
  for (auto _ : s)
    benchmark::DoNotOptimize(IsNameListed(m.state, NameList::kExcept, "C:\\Program Files\\Vendor\\App.exe"));
}
BENCHMARK(BM_ListTestFullCursorList);

void BM_AddDelDepend(benchmark::State& s) {
  Machine m;
  const std::uint32_t pid = m.kernel.StartProcess();
  for (auto _ : s) {
    AddDepend(m.state, pid, 7);
    DelDepend(m.state, pid, 7);
  }
}
BENCHMARK(BM_AddDelDepend);

}  // namespace
}  // namespace dravolin

BENCHMARK_MAIN();
