// Counts (or fails) the allocations of the host test binary, which replaces
// the global operator new: a scope sees how many allocations the code under
// test made, or makes every allocation throw std::bad_alloc.
#pragma once

namespace dravolin::testing {

class CountAllocations {
 public:
  CountAllocations();
  ~CountAllocations();
  CountAllocations(const CountAllocations&) = delete;
  CountAllocations& operator=(const CountAllocations&) = delete;
  long count() const;
};

class FailAllocations {
 public:
  FailAllocations();
  ~FailAllocations();
  FailAllocations(const FailAllocations&) = delete;
  FailAllocations& operator=(const FailAllocations&) = delete;
};

}  // namespace dravolin::testing
