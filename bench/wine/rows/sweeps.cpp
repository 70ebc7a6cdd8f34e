// The sweeps over live registered processes against the old way of a sweep
// (an open, a zero-time wait and a close per registered process), right
// after one registered process ended, and a writer's wait meanwhile; then
// many hosts asking P_GetProtectFlag(1) at once.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "rows.h"

namespace bench {
namespace {

using Flag = int32_t(int32_t);

// One evaluation of P_GetProtectFlag(mode) of each DLL per pair of samples
// (its throttle lets one through a second), against the floor timed just
// before. Each DLL is timed only when it goes first after the sleep: the
// first call meets cold caches, and the second would find the section's
// lines warmed by the first.
Figures MeasureEvaluations(const Bench& b, const Operation& floor, int samples, int32_t mode = 1) {
  auto ours = b.ours.Get<Flag>("P_GetProtectFlag");
  auto reference = b.reference.Get<Flag>("P_GetProtectFlag");
  Samples s;
  for (int i = 0; i < samples; ++i) {
    Sleep(1050);  // past the throttle, whatever the tick count's granularity
    const double f = PerCall(floor, 1);
    const double o = PerCall([&] { ours(mode); }, 1);
    reference(mode);
    Sleep(1050);
    PerCall(floor, 1);
    const double r = PerCall([&] { reference(mode); }, 1);
    ours(mode);
    s.Add(o, r, f);
  }
  return s.Summary();
}

void RegisterBoth(const Bench& b, IdleProcesses& idle, std::size_t n) {
  auto add = b.ours.Get<int32_t(uint32_t, int32_t)>("AddDepend");
  auto add_qmv = b.ours.Get<int32_t(uint32_t)>("AddQMVDepend");
  idle.GrowTo(n, [&](DWORD pid) {
    add(pid, 1);
    add_qmv(pid);
  });
}

// Many registered processes end at once; the next P_GetProtectFlag(1)
// evaluation of each DLL, each on an ending of its own, against the old
// way of a sweep over the same ids. `idle` holds the registered ones.
void AfterManyEnded(const Bench& b, const Dll& dll, IdleProcesses& idle, std::size_t ended) {
  auto flag = dll.Get<Flag>("P_GetProtectFlag");
  const std::size_t registered = idle.size();
  std::vector<double> times, floors;
  for (int round = 0; round < 3; ++round) {
    RegisterBoth(b, idle, registered);
    Sleep(1050);
    flag(1);  // frees the ended ones of the round before, holds handles for the rest
    const std::vector<unsigned> before = idle.pids();
    idle.EndNewest(ended);
    Sleep(1050);
    times.push_back(PerCall([&] { flag(1); }, 1));
    floors.push_back(PerCall([&] { b.floors.probe_each(before.data(), static_cast<int>(before.size())); }, 1));
  }
  RegisterBoth(b, idle, registered);
  std::sort(times.begin(), times.end());
  std::sort(floors.begin(), floors.end());
  std::printf(
      "%-50s %s: median %s (%.3fx) against %s\n",
      ("P_GetProtectFlag(1) after " + std::to_string(ended) + " of " + std::to_string(registered) + " ended").c_str(),
      dll.label(), Human(times[1]).c_str(), times[1] / floors[1], Human(floors[1]).c_str());
  std::fflush(stdout);
}

// The same with only 64 registered, all of which end.
void AfterAllOf64Ended(const Bench& b, IdleProcesses& idle) {
  idle.EndNewest(idle.size() - std::min<std::size_t>(idle.size(), 64));
  ResetState(b);
  auto add = b.ours.Get<int32_t(uint32_t, int32_t)>("AddDepend");
  auto add_qmv = b.ours.Get<int32_t(uint32_t)>("AddQMVDepend");
  for (const unsigned pid : idle.pids()) {
    add(pid, 1);
    add_qmv(pid);
  }
  for (const Dll* dll : {&b.ours, &b.reference}) AfterManyEnded(b, *dll, idle, 64);
}

// One registered process ends; the next sweep of each table, through `dll`,
// finds it (the other DLL's sweeps are timed on an ending of their own).
void AfterOneEnded(const Bench& b, const Dll& dll, IdleProcesses& idle) {
  const Operation old_way = [&] { b.floors.probe_each(idle.pids().data(), static_cast<int>(idle.size())); };
  for (int round = 0; round < 3; ++round) {
    idle.EndOne();
    const double q = PerCall([&] { dll.Get<int32_t()>("Q_SetProtectFlag")(); }, 1);
    Sleep(1050);  // past the throttle, whatever the tick count's granularity
    const double pq = PerCall([&] { dll.Get<Flag>("P_GetProtectFlag")(1); }, 1);
    const double floor = PerCall(old_way, 1);
    std::printf("%-50s %s: Q_SetProtectFlag %s (%.3fx), P_GetProtectFlag(1) %s (%.3fx) against %s\n",
                ("right after one of " + std::to_string(idle.size() + 1) + " ended").c_str(), dll.label(),
                Human(q).c_str(), q / floor, Human(pq).c_str(), pq / floor, Human(floor).c_str());
    RegisterBoth(b, idle, 254);
  }
}

// SetDomain started at random moments while another process sweeps 254,
// both through `dll`.
void SetDomainWhileSweeping(const Dll& dll) {
  auto set_domain = dll.Get<int32_t(const char*)>("SetDomain");
  const std::string sweep_event = Unique("sweep");
  HANDLE sweep_stop = CreateEventA(nullptr, TRUE, FALSE, sweep_event.c_str());
  const double alone = PerCall([&] { set_domain("bench.example"); }, 200);
  PROCESS_INFORMATION sweeper = StartSelf("--sweep \"" + dll.path() + "\" " + sweep_event);
  Sleep(500);
  std::vector<double> waits;
  for (int i = 0; i < 200; ++i) {
    Sleep(1 + i % 7);
    const double start = Now();
    set_domain("bench.example");
    waits.push_back(Now() - start);
  }
  SetEvent(sweep_stop);
  std::sort(waits.begin(), waits.end());
  std::printf("%-50s %s: median %s, p90 %s (alone %s)\n", "SetDomain while another process sweeps 254", dll.label(),
              Human(waits[waits.size() / 2]).c_str(), Human(waits[waits.size() * 9 / 10]).c_str(),
              Human(alone).c_str());
  WaitForSingleObject(sweeper.hProcess, 5000);
  CloseHandle(sweep_stop);
}

struct HostRun {
  double server;              // Wine's server's CPU seconds per second
  double machine;             // the machine's
  std::vector<double> evals;  // each host's median evaluation
};

// `hosts` processes of `dll` evaluating P_GetProtectFlag(mode) once a second, over 6 s.
HostRun RunHosts(const Dll& dll, int hosts, int32_t mode) {
  const std::string host_event = Unique(("hosts" + std::to_string(hosts) + "." + std::to_string(mode)).c_str());
  HANDLE host_stop = CreateEventA(nullptr, TRUE, FALSE, host_event.c_str());
  std::vector<PROCESS_INFORMATION> running;
  for (int h = 0; h < hosts; ++h)
    running.push_back(StartSelf("--qmv-host \"" + dll.path() + "\" " + host_event + " " + std::to_string(mode)));
  Sleep(1500);  // started and attached
  const double server_start = WineserverSeconds(), busy_start = MachineBusySeconds(), wall_start = Now();
  Sleep(6000);
  const double wall = Now() - wall_start;
  HostRun run{(WineserverSeconds() - server_start) / wall, (MachineBusySeconds() - busy_start) / wall, {}};
  SetEvent(host_stop);
  for (const PROCESS_INFORMATION& p : running) {
    WaitForSingleObject(p.hProcess, 10000);
    DWORD code = 0;
    GetExitCodeProcess(p.hProcess, &code);
    run.evals.push_back(code * 1e-6);
    CloseHandle(p.hProcess);
    CloseHandle(p.hThread);
  }
  CloseHandle(host_stop);
  std::sort(run.evals.begin(), run.evals.end());
  return run;
}

}  // namespace

void SweepRows(Bench& b, IdleProcesses& idle, HANDLE pipe) {
  const Operation round_trip = [&] { b.floors.pipe_round_trip(pipe); };
  const Operation old_way = [&] { b.floors.probe_each(idle.pids().data(), static_cast<int>(idle.size())); };
  for (int live : {0, 64, 254}) {
    RegisterBoth(b, idle, static_cast<std::size_t>(live));
    const std::string n = std::to_string(live) + " live";
    const bool none = live == 0;
    b.Time(
        "Q_SetProtectFlag, " + n, none ? "pipe round trip" : "open+wait+close each",
        [](const Dll& d) {
          auto sweep = d.Get<int32_t()>("Q_SetProtectFlag");
          return [sweep] { sweep(); };
        },
        none ? round_trip : old_way, none ? 2000 : 20);
    b.Print("P_GetProtectFlag(1) evaluation, " + n, none ? "pipe round trip" : "open+wait+close each",
            MeasureEvaluations(b, none ? round_trip : old_way, 5));
    b.Print("P_GetProtectFlag(0) evaluation, " + n, "pipe round trip", MeasureEvaluations(b, round_trip, 5, 0));
  }
  for (const Dll* dll : {&b.ours, &b.reference}) AfterManyEnded(b, *dll, idle, 64);
  AfterAllOf64Ended(b, idle);
  for (const Dll* dll : {&b.ours, &b.reference}) AfterOneEnded(b, *dll, idle);
  for (const Dll* dll : {&b.ours, &b.reference}) SetDomainWhileSweeping(*dll);
}

// The CPU of Wine's server per second (every probe and wait is a request to
// it) and of the whole machine, with the hosts sweeping (mode 1) and
// counting (mode 0), for each DLL.
void HostRows(Bench& b, IdleProcesses& idle) {
  auto add_qmv = b.ours.Get<int32_t(uint32_t)>("AddQMVDepend");
  idle.GrowTo(254, [](DWORD) {});
  for (unsigned pid : idle.pids()) add_qmv(pid);
  for (int hosts : {1, 8, 32}) {
    for (const Dll* dll : {&b.ours, &b.reference}) {
      const HostRun counting = RunHosts(*dll, hosts, 0);
      const HostRun sweeping = RunHosts(*dll, hosts, 1);
      std::printf(
          "%-50s %s: evaluation median %s (slowest host %s); wineserver %.3f s/s, counting %.3f s/s; "
          "machine %.3f s/s, counting %.3f s/s\n",
          ("P_GetProtectFlag(1), 254 live, " + std::to_string(hosts) + " hosts").c_str(), dll->label(),
          Human(sweeping.evals[sweeping.evals.size() / 2]).c_str(), Human(sweeping.evals.back()).c_str(),
          sweeping.server, counting.server, sweeping.machine, counting.machine);
      std::fflush(stdout);
    }
  }
}

void ResetState(const Bench& b) {
  b.ours.Get<int32_t(int32_t)>("SetDefaultProtect")(0);
  b.ours.Get<void(int32_t, int32_t)>("Q_SetProtect")(1003, 0);
}

}  // namespace bench
