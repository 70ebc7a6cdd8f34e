#include "library.h"

#include <windows.h>

#include "common/liveness.h"
#include "manager/manager_presence.h"
#include "platform/win32/win32_handles.h"
#include "sections/integrity.h"
#include "sections/section_writer.h"

namespace ctl {

using dravolin::SectionIndex;

Library::Library() : system_(GetModuleHandleA("Dravolin.dll")), os_(system_.platform()), state_(os_) {}

Library& Lib() {
  static Library library;
  return library;
}

namespace {
template <typename Layout>
void MendHeld(dravolin::LibraryState& state) {
  if (Layout* view = state.Attach<Layout>()) dravolin::MendSection(*view);
}
}  // namespace

bool Library::SectionExists(SectionIndex index) {
  const dravolin::UniqueOsHandle section =
      dravolin::OwnHandle(os_.sections, os_.sections.OpenSection(dravolin::kSectionTable[index].name));
  return static_cast<bool>(section);
}

std::string Library::WriterLockState(SectionIndex index) {
  dravolin::SectionOs& os = os_.sections;
  const dravolin::UniqueOsHandle mutex =
      dravolin::OwnHandle(os, os.OpenNamedMutex(dravolin::kSectionTable[index].lock_name));
  if (!mutex) return "free";  // no writer has made it yet
  switch (os.WaitMutex(mutex.get(), 0)) {
    case dravolin::LockWait::kAcquired:
      os.ReleaseMutex(mutex.get());
      return "free";
    case dravolin::LockWait::kAbandoned:
      switch (index) {
        case dravolin::kMainSection:
          MendHeld<MainSegment>(state_);
          break;
        case dravolin::kExceptSection:
          MendHeld<ExceptSegment>(state_);
          break;
        case dravolin::kQmvSection:
          MendHeld<QmvSegment>(state_);
          break;
        default:
          MendHeld<AdminLogSegment>(state_);
          break;
      }
      os.ReleaseMutex(mutex.get());
      return "abandoned";
    default:
      return "held";
  }
}

std::string Library::DllPath() {
  char path[2048];
  return os_.processes.ModulePath(dravolin::Module::kLibrary, path, sizeof path) == dravolin::PathLookup::kWhole ? path
                                                                                                                 : "";
}

std::string Library::DllVersion() { return dravolin::ProductVersionOf(os_.files, DllPath()); }

bool Library::Alive(std::uint32_t pid) { return dravolin::IsProcessDead(os_.processes, pid) == 0; }

}  // namespace ctl
