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
const char* const kSectionNames[] = {DRAVOLIN_MAIN_SECTION_NAME, DRAVOLIN_EXCEPT_SECTION_NAME,
                                     DRAVOLIN_QMV_SECTION_NAME, DRAVOLIN_ADMINLOG_SECTION_NAME};
const char* const kLockNames[] = {DRAVOLIN_MAIN_WRITER_LOCK_NAME, DRAVOLIN_EXCEPT_WRITER_LOCK_NAME,
                                  DRAVOLIN_QMV_WRITER_LOCK_NAME, DRAVOLIN_ADMINLOG_WRITER_LOCK_NAME};

template <typename Layout>
void MendHeld(dravolin::LibraryState& state) {
  if (Layout* view = state.Attach<Layout>()) dravolin::MendSection(*view);
}
}  // namespace

bool Library::SectionExists(SectionIndex index) {
  const dravolin::UniqueOsHandle section =
      dravolin::OwnHandle(os_.sections, os_.sections.OpenSection(kSectionNames[index]));
  return static_cast<bool>(section);
}

std::string Library::WriterLockState(SectionIndex index) {
  const dravolin::win32::UniqueHandle mutex(OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, kLockNames[index]));
  if (!mutex) return "free";  // no writer has made it yet
  switch (WaitForSingleObject(mutex.get(), 0)) {
    case WAIT_OBJECT_0:
      ReleaseMutex(mutex.get());
      return "free";
    case WAIT_ABANDONED:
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
      ReleaseMutex(mutex.get());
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
