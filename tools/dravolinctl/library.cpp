#include "library.h"

#include <windows.h>

#include "common/liveness.h"
#include "manager/manager_presence.h"
#include "platform/win32/win32_handles.h"

namespace ctl {

using dravolin::SectionIndex;

// The members are built in the order library.h declares them, and that order matters: os_ is taken
// from system_, and state_ is given os_.
Library::Library() : system_(GetModuleHandleA("Dravolin.dll")), os_(system_.platform()), state_(os_) {}

Library& Lib() {
  static Library library;
  return library;
}

bool Library::SectionExists(SectionIndex index) {
  const dravolin::UniqueOsHandle section =
      dravolin::OwnHandle(os_.sections, os_.sections.OpenSection(dravolin::kSectionTable[index].name));
  return static_cast<bool>(section);
}

std::string Library::WriterLockState(SectionIndex index) {
  dravolin::SectionOs& os = os_.sections;
  const dravolin::UniqueOsHandle mutex =
      dravolin::OwnHandle(os, os.OpenNamedMutex(dravolin::kSectionTable[index].lock_name));
  if (!mutex) return "none";  // no process holds the lock object: no writer made it, or all have ended
  switch (os.QueryMutex(mutex.get())) {
    case dravolin::LockState::kFree:
      return "free";
    case dravolin::LockState::kHeld:
      return "held";
    case dravolin::LockState::kAbandoned:
      return "abandoned";
    case dravolin::LockState::kUnknown:
      break;
  }
  return "unknown";
}

std::string Library::DllPath() {
  char path[dravolin::kModulePathCapacity];
  return os_.processes.ModulePath(dravolin::Module::kLibrary, path, sizeof path) == dravolin::PathLookup::kWhole ? path
                                                                                                                 : "";
}

std::string Library::DllVersion() { return dravolin::ProductVersionOf(os_.files, DllPath()); }

// Only the answer 0 counts as alive; other values read as not alive.
bool Library::Alive(std::uint32_t pid) { return dravolin::IsProcessDead(os_.processes, pid) == 0; }

}  // namespace ctl
