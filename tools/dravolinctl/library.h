// dravolinctl's use of the library beyond its exports: the same code the
// DLL runs, for the rules the tool shares with it (liveness, the manager's
// files and versions, clamping, the invariants) and for the views the
// exports do not hand out (the except, document-protection and admin log
// sections, read through the library's own attach code).
#pragma once

#include <string>

#include "platform/win32/win32_platform.h"
#include "sections/library_state.h"

namespace ctl {

class Library {
 public:
  Library();
  const dravolin::Platform& os() const { return os_; }
  dravolin::LibraryState& state() { return state_; }

  // Whether a section exists, without creating it.
  bool SectionExists(dravolin::SectionIndex index);
  // "free", "held", "abandoned" (its holder died: the next writer takes it
  // over and mends the section first) or "unknown"; a look takes nothing.
  std::string WriterLockState(dravolin::SectionIndex index);

  std::string DllPath();
  std::string DllVersion();  // the DLL's ProductVersion, as the library reads version resources
  bool Alive(std::uint32_t pid);

 private:
  dravolin::win32::System system_;
  dravolin::Platform os_;
  dravolin::LibraryState state_;
};

Library& Lib();

}  // namespace ctl
