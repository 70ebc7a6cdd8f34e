// The benchmark's harness: the DLLs under test (this build's Dravolin.dll
// and the previous release's, loaded side by side in one process on the
// same sections), the floors built apart (floors/floors.h), and rows that
// time an export of each DLL against its floor in interleaved batches.
// A row prints this DLL's time, the reference's and the floor's, the ratio
// to the floor (the median of the per-batch ratios over kBatches batches,
// with the lowest and highest) and the ratio to the reference. Figures
// only: nothing here passes or fails.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "floors/floors.h"

namespace bench {

constexpr int kBatches = 15;

double Now();  // seconds
// Seconds per call of fn, over n calls.
double PerCall(const std::function<void()>& fn, int n);
template <typename Call>
double Loop(Call call, int n) {
  call();
  const double start = Now();
  for (int i = 0; i < n; ++i) call();
  return (Now() - start) / n;
}
std::string Human(double seconds);

// A DLL loaded from a path, its exports looked up by their names.
class Dll {
 public:
  Dll(const char* label, const std::string& path) : label_(label), path_(path), module_(LoadLibraryA(path.c_str())) {}
  template <typename Fn>
  Fn* Get(const char* name) const {
    return reinterpret_cast<Fn*>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
  }
  bool loaded() const { return module_ != nullptr; }
  const char* label() const { return label_; }
  const std::string& path() const { return path_; }

 private:
  const char* label_;
  std::string path_;
  HMODULE module_;
};

// The floors of BenchFloors.dll.
struct Floors {
  explicit Floors(const Dll& dll)
      : byte_scan_set(dll.Get<FloorByteScanSetFn>("FloorByteScanSet")),
        byte_scan(dll.Get<FloorByteScanFn>("FloorByteScan")),
        first_byte_scan(dll.Get<FloorFirstByteScanFn>("FloorFirstByteScan")),
        tick(dll.Get<FloorTickFn>("FloorTick")),
        tick_in_out(dll.Get<FloorTickInOutFn>("FloorTickInOut")),
        pipe_round_trip(dll.Get<FloorPipeRoundTripFn>("FloorPipeRoundTrip")),
        mutex_pair(dll.Get<FloorMutexPairFn>("FloorMutexPair")),
        probe_each(dll.Get<FloorProbeEachFn>("FloorProbeEach")) {}
  bool complete() const {
    return byte_scan_set && byte_scan && first_byte_scan && tick && tick_in_out && pipe_round_trip && mutex_pair &&
           probe_each;
  }
  FloorByteScanSetFn* byte_scan_set;
  FloorByteScanFn* byte_scan;
  FloorFirstByteScanFn* first_byte_scan;
  FloorTickFn* tick;
  FloorTickInOutFn* tick_in_out;
  FloorPipeRoundTripFn* pipe_round_trip;
  FloorMutexPairFn* mutex_pair;
  FloorProbeEachFn* probe_each;
};

// What one row found: medians of the three times, the ratio to the floor
// (median, lowest, highest of the per-batch ratios) and to the reference.
struct Figures {
  double ours = 0, reference = 0, floor = 0;
  double to_floor = 0, low = 0, high = 0;
  double to_reference = 0;
};

// Per-batch samples of the three, turned into Figures.
class Samples {
 public:
  void Add(double ours, double reference, double floor);
  Figures Summary() const;

 private:
  std::vector<double> ours_, references_, floors_, to_floor_, to_reference_;
};

// An operation of one DLL, made once per DLL (its exports looked up once:
// a lookup per call would be timed with the export).
using Operation = std::function<void()>;
using MakeOperation = std::function<Operation(const Dll&)>;

class Bench {
 public:
  Bench(const Dll& ours, const Dll& reference, const Floors& floors)
      : ours(ours), reference(reference), floors(floors) {}

  // Times make(ours) and make(reference) against floor, n calls per batch,
  // interleaved, and prints the row.
  Figures Time(const std::string& what, const char* floor_name, const MakeOperation& make, const Operation& floor,
               int n) {
    return TimeDirect(what, floor_name, make, floor, n);
  }
  // The same for operations of a few nanoseconds: each a lambda called in
  // a loop of its own, inlined, so that nothing but the call is timed.
  template <typename Make, typename Floor>
  Figures TimeDirect(const std::string& what, const char* floor_name, Make make, Floor floor, int n) {
    auto op = make(ours);
    auto ref = make(reference);
    Samples s;
    for (int b = 0; b < kBatches; ++b) {
      const double f = Loop(floor, n);
      const double o = Loop(op, n);
      s.Add(o, Loop(ref, n), f);
    }
    const Figures figures = s.Summary();
    Print(what, floor_name, figures);
    return figures;
  }
  // Prints a row measured another way.
  void Print(const std::string& what, const char* floor_name, const Figures& f);
  void Header() const;
  // The rows more than 10% slower than the reference, with their ratios.
  void ReportSlowerThanReference() const;

  const Dll& ours;
  const Dll& reference;
  const Floors& floors;

 private:
  std::vector<std::pair<std::string, double>> slower_;
};

}  // namespace bench
