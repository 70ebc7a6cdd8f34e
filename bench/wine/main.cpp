// The benchmark of the real Dravolin.dll under Wine, loaded by path as a
// watched process loads it, beside the previous release's DLL (built by
// scripts/reference.sh) and the floors built apart (BenchFloors.dll).
//
//   dll_bench.exe              every row
//   dll_bench.exe --hosts | --loads | --cached | --lists | --sweeps   only those rows
//   dll_bench.exe --lists-short         the list grid's short form alone
//   dll_bench.exe --echo NAME           (internal) the pipe echo server of the floor
//   dll_bench.exe --idle NAME           (internal) a live process that waits
//   dll_bench.exe --sweep DLL NAME      (internal) sweeps through DLL until told to stop
//   dll_bench.exe --load DLL FILE       (internal) loads DLL, makes a first call of each
//                                       family, unloads it; writes the three times to FILE
//   dll_bench.exe --qmv-host DLL NAME MODE  (internal) asks P_GetProtectFlag(MODE)
//                                       until told to stop; exits with its median evaluation in us
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench.h"
#include "processes.h"
#include "rows/rows.h"

namespace {

// The directory of this program: the tree's build directory.
std::string Here() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  const std::string s = path;
  return s.substr(0, s.find_last_of('\\'));
}

// build/winNN/../reference/winNN
std::string ReferencePath() {
  const std::string here = Here();
  const std::string tree = here.substr(here.find_last_of('\\') + 1);
  return here.substr(0, here.find_last_of('\\')) + "\\reference\\" + tree + "\\Dravolin.dll";
}

bool Is(const char* arg, const char* flag) { return std::strcmp(arg, flag) == 0; }

int Internal(int argc, char** argv) {
  if (argc == 3 && Is(argv[1], "--echo")) return bench::EchoServer(argv[2]);
  if (argc == 3 && Is(argv[1], "--idle")) return bench::Idle(argv[2]);
  if (argc == 4 && Is(argv[1], "--sweep")) return bench::Sweeper(argv[2], argv[3]);
  if (argc == 5 && Is(argv[1], "--qmv-host")) return bench::QmvHost(argv[2], argv[3], std::atoi(argv[4]));
  if (argc == 4 && Is(argv[1], "--load")) return bench::LoadOnce(argv[2], argv[3]);
  return -1;
}

void AllRows(bench::Bench& b, bench::IdleProcesses& idle) {
  bench::CachedFlagRows(b);
  bench::LoadRows(b);
  bench::ListTestRows(b);
  bench::ListGridRows(b, false);
  {
    const bench::EchoFloor echo;
    bench::QueryRows(b, echo.pipe());
    bench::AdminLogRows(b, echo.pipe());
    bench::WriterRows(b);
    bench::ResetState(b);
    bench::SweepRows(b, idle, echo.pipe());
  }
  bench::HostRows(b, idle);
}

}  // namespace

int main(int argc, char** argv) {
  const int internal = Internal(argc, argv);
  if (internal >= 0) return internal;
  const bench::Dll ours("this DLL", Here() + "\\Dravolin.dll");
  const bench::Dll reference("reference", ReferencePath());
  const bench::Dll floor_dll("floors", Here() + "\\BenchFloors.dll");
  const bench::Floors floors(floor_dll);
  if (!ours.loaded() || !reference.loaded() || !floors.complete()) {
    std::printf("missing: %s%s%s\n", ours.loaded() ? "" : "Dravolin.dll ",
                reference.loaded() ? "" : "the reference DLL (scripts/reference.sh) ",
                floors.complete() ? "" : "BenchFloors.dll");
    return 2;
  }
  bench::Bench b(ours, reference, floors);
  ours.Get<void*()>("Q_GetShareData")();
  b.Header();
  const char* only = argc == 2 ? argv[1] : "";
  if (Is(only, "--loads")) {
    bench::LoadRows(b);
  } else if (Is(only, "--cached")) {
    bench::CachedFlagRows(b);
  } else if (Is(only, "--lists")) {
    bench::ListTestRows(b);
    bench::ListGridRows(b, false);
  } else if (Is(only, "--lists-short")) {
    bench::ListGridRows(b, true);
  } else {
    bench::IdleProcesses idle;
    if (Is(only, "--hosts")) {
      bench::ResetState(b);
      bench::HostRows(b, idle);
    } else if (Is(only, "--sweeps")) {
      const bench::EchoFloor echo;
      bench::ResetState(b);
      bench::SweepRows(b, idle, echo.pipe());
    } else {
      AllRows(b, idle);
    }
  }
  b.ReportSlowerThanReference();
  return 0;
}
