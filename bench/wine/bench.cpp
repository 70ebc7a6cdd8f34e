#include "bench.h"

#include <algorithm>
#include <cstdio>

namespace bench {
namespace {

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

double Now() {
  static const LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double PerCall(const std::function<void()>& fn, int n) {
  const double start = Now();
  for (int i = 0; i < n; ++i) fn();
  return (Now() - start) / n;
}

std::string Human(double seconds) {
  char text[32];
  if (seconds < 1e-6) {
    std::snprintf(text, sizeof text, "%.1f ns", seconds * 1e9);
  } else if (seconds < 1e-3) {
    std::snprintf(text, sizeof text, "%.2f us", seconds * 1e6);
  } else {
    std::snprintf(text, sizeof text, "%.2f ms", seconds * 1e3);
  }
  return text;
}

void Samples::Add(double ours, double reference, double floor) {
  ours_.push_back(ours);
  references_.push_back(reference);
  floors_.push_back(floor);
  to_floor_.push_back(floor > 0 ? ours / floor : 0);
  to_reference_.push_back(reference > 0 ? ours / reference : 0);
}

Figures Samples::Summary() const {
  Figures f;
  if (to_floor_.empty()) return f;
  f.ours = Median(ours_);
  f.reference = Median(references_);
  f.floor = Median(floors_);
  f.to_floor = Median(to_floor_);
  f.low = *std::min_element(to_floor_.begin(), to_floor_.end());
  f.high = *std::max_element(to_floor_.begin(), to_floor_.end());
  f.to_reference = Median(to_reference_);
  return f;
}

void Bench::Header() const {
  std::printf("%s and %s (%s), %d-bit; ratios: the median over %d batches [lowest .. highest]\n\n", ours.label(),
              reference.label(), reference.path().c_str(), static_cast<int>(sizeof(void*) * 8), kBatches);
  std::printf("%-50s %10s %10s %10s  %-20s %8s %17s %8s\n", "row", "this DLL", "reference", "floor", "floor is",
              "x floor", "", "x ref");
}

void Bench::Print(const std::string& what, const char* floor_name, const Figures& f) {
  std::printf("%-50s %10s %10s %10s  %-20s %8.3f [%6.3f .. %6.3f] %8.3f\n", what.c_str(), Human(f.ours).c_str(),
              Human(f.reference).c_str(), Human(f.floor).c_str(), floor_name, f.to_floor, f.low, f.high,
              f.to_reference);
  std::fflush(stdout);
  if (f.to_reference > 1.10) slower_.emplace_back(what, f.to_reference);
}

void Bench::ReportSlowerThanReference() const {
  std::printf("\nrows more than 10%% slower than the reference: %zu\n", slower_.size());
  for (const auto& [what, ratio] : slower_) std::printf("  %-50s %.3fx the reference\n", what.c_str(), ratio);
}

}  // namespace bench
