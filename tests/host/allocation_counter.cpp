/*
 * Replaces the global operator new and delete so that a test scope can count allocations or make
 * them fail. The flags are shared by all threads, and each destructor simply clears its own, so
 * scopes of one kind must not nest.
 */
#include "allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> g_allocations{0};
std::atomic<bool> g_counting{false};
std::atomic<bool> g_failing{false};

void* Allocate(std::size_t size) {
  if (g_failing.load(std::memory_order_relaxed)) throw std::bad_alloc();
  if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would be mistaken for exhausted memory.
  void* p = std::malloc(size != 0 ? size : 1);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t /*size*/) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t /*size*/) noexcept { std::free(p); }

namespace dravolin::testing {

CountAllocations::CountAllocations() {
  // Reset before counting starts, so no counted allocation is wiped.
  g_allocations = 0;
  g_counting = true;
}
CountAllocations::~CountAllocations() { g_counting = false; }
long CountAllocations::count() const { return g_allocations.load(); }

FailAllocations::FailAllocations() { g_failing = true; }
FailAllocations::~FailAllocations() { g_failing = false; }

}  // namespace dravolin::testing
