// The benchmark's rows, by family; main.cpp runs them.
#pragma once

#include <windows.h>

#include "bench.h"
#include "processes.h"

namespace bench {

void CachedFlagRows(Bench& b);                 // the cached protect flags against GetTickCount
void LoadRows(Bench& b);                       // image size; load, first calls, unload against an empty DLL
void ListTestRows(Bench& b);                   // the list tests against GetTickCount and a byte scan
void ListGridRows(Bench& b, bool short_form);  // the list tests over a grid of lists, names and shapes
void QueryRows(Bench& b, HANDLE pipe);         // read-only queries against a pipe round trip
void AdminLogRows(Bench& b, HANDLE pipe);
void WriterRows(Bench& b);  // writers against a mutex wait and release
void SweepRows(Bench& b, IdleProcesses& idle, HANDLE pipe);
void HostRows(Bench& b, IdleProcesses& idle);

// A fresh start for the rows that register processes: no window scans,
// empty tables.
void ResetState(const Bench& b);

}  // namespace bench
