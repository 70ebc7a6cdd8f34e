// The deterministic operations of the concurrent-writer tests. Each child
// runs its own plan; the test replays the same plans on a model and compares
// the shared tables with it.
#pragma once

#include <cstdint>

namespace stress {

// 16 children of 6 windows each fit the 100 entries of the window table.
constexpr int kWindowsPerChild = 6;
constexpr int kMaxWindowChildren = 16;

struct Op {
  bool add;
  std::uint32_t pid;  // for the process table
  int window;         // for the window table: index among the child's windows
  std::int32_t key;   // 0..5; 0 on an add counts as 1, on a delete removes all
};

inline std::uint32_t Mix(int child, int n) {
  std::uint32_t x = static_cast<std::uint32_t>(n) * 2654435761u ^ static_cast<std::uint32_t>(child) * 40503u;
  x ^= x >> 13;
  x *= 0x5bd1e995u;
  return x ^ (x >> 15);
}

// Process ids of its own for each child, far from any real one.
inline std::uint32_t FakePid(int child, int k) { return 0x40000000u + static_cast<std::uint32_t>(child) * 16 + k; }

// Process ids that every child writes, each child with keys of its own:
// the slots are contended, and the outcome is still fixed by the plans.
constexpr int kSharedPids = 8;
inline std::uint32_t SharedPid(int k) { return 0x41000000u + static_cast<std::uint32_t>(k); }
inline std::int32_t ChildKey(int child, int k) { return child * 8 + k + 1; }

inline Op SharedOp(int child, int n) {
  const std::uint32_t x = Mix(child + 1000, n);
  Op op;
  op.add = x % 3 != 0;
  op.pid = SharedPid(static_cast<int>((x >> 4) % kSharedPids));
  op.window = 0;
  op.key = ChildKey(child, static_cast<int>((x >> 16) % 6));
  return op;
}

inline Op PlanOp(int child, int n) {
  const std::uint32_t x = Mix(child, n);
  Op op;
  op.add = x % 3 != 0;
  op.pid = FakePid(child, static_cast<int>((x >> 4) % 8));
  op.window = static_cast<int>((x >> 8) % kWindowsPerChild);
  op.key = static_cast<std::int32_t>((x >> 16) % 6);
  return op;
}

}  // namespace stress
