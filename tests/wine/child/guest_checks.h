// The child's checks of the library (child.cpp runs them as commands): as a
// guest in its host (reloads in a loop, the first writes of a start-up
// storm, the caller's last error and floating-point control words across
// every export), under many writers (the stress plans), under faults (locks
// held by a hung process, writers killed in a loop, a view released under
// another thread, an address space run dry, a creator stopped between its
// create and its first store) and timed (a first call).
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dravolin/layout.h"
#include "exports/export_list.h"

namespace guest {

// The library the child loaded by name, before any command ran.
inline HMODULE& Library() {
  static HMODULE dll = nullptr;
  return dll;
}

// An export of the library; a missing one ends the child (exit code 98).
template <typename Fn>
Fn* Export(const char* name) {
  auto p = GetProcAddress(Library(), name);
  if (p == nullptr) {
    std::fprintf(stderr, "missing export %s\n", name);
    std::exit(98);
  }
  return reinterpret_cast<Fn*>(reinterpret_cast<void*>(p));
}

inline HANDLE OpenNamedEvent(const char* name) { return CreateEventA(nullptr, TRUE, FALSE, name); }

// The insert or the test export of a list (except, inject, clipboard,
// qmvproc, qmvdoc); an unknown list ends the child (exit code 96).
using NameFn = std::int32_t(const char*);
NameFn* ListExport(const std::string& list, const char* op);

// As a guest: loads, calls and unloads the library `cycles` times (it loads
// it itself); the first writes of a start-up storm; every export keeping
// the last error and the control words, with `ended_pid` registered.
bool Reload(int cycles);
bool StormWrites(HMODULE dll, std::int32_t key);
bool LastErrorKept(HMODULE dll, DWORD ended_pid);

// Many writers: `ops` operations of plan `child` on the process table, the
// window table, or process ids every child shares.
bool StressDepend(int child, int ops);
bool StressHwnd(int child, int ops);
bool StressShared(int child, int ops);

// Faults: takes every writer lock, sets the event `ready` and hangs; calls
// writing exports of every section until killed; releases the main view
// under a working thread for `ms`; calls every list export with a 64 MB name
// in a full address space; takes the main lock and creates the section as
// a creator of this build (with its ready event) or of a peer does, sets
// the event `created` and hangs.
[[noreturn]] void HoldLocks(const char* ready);
[[noreturn]] void WriteLoop();
bool CloseRace(DWORD ms);
bool StarvedLists();
[[noreturn]] void HalfCreate(const char* created, bool ready_event);

// Q_GetPiece as the process's first call, within `limit_ms`.
bool FirstCallWithin(double limit_ms);
// The records GetQAdminLog lists.
std::int32_t LogCount();
// The id of a process that has ended.
DWORD EndedProcessId();

}  // namespace guest
