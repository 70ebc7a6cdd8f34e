/*
 * The benchmark's floors: what each row is measured against, in a DLL of
 * their own (BenchFloors.dll), compiled apart from the library by a fixed
 * compiler with fixed flags (mingw-w64 gcc -O2), so that a change of the
 * library's compiler or flags shows in the ratios instead of moving the
 * floor with it. Called through pointers, as the exports are.
 */
#ifndef DRAVOLIN_BENCH_FLOORS_H
#define DRAVOLIN_BENCH_FLOORS_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The cheapest correct rule for ASCII: the name lowered once, each entry
 * compared at each position of it with A-Z folded. The entries and the
 * lowered name are copied in once; each scan answers 1 when an entry occurs. */
typedef void FloorByteScanSetFn(const char* const* entries, int count, const char* lowered_name);
typedef int FloorByteScanFn(void);
/* The first byte of each of 255 slots of 260 bytes, as a list without a
 * count must look at them. */
typedef unsigned FloorFirstByteScanFn(const char* slots);
/* A bare GetTickCount. */
typedef unsigned FloorTickFn(void);
/* GetTickCount between an interlocked increment and decrement of *count. */
typedef unsigned FloorTickInOutFn(volatile long* count);
/* A 16-byte message round trip on a connected message-mode pipe. */
typedef void FloorPipeRoundTripFn(void* pipe);
/* One wait for a mutex and its release. */
typedef void FloorMutexPairFn(void* mutex);
/* The old way of a sweep: an open, a zero-time wait and a close per id. */
typedef void FloorProbeEachFn(const unsigned* pids, int count);

#ifdef __cplusplus
}
#endif

#endif /* DRAVOLIN_BENCH_FLOORS_H */
