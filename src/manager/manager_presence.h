// The manager's files beside the library and in the system directory:
// whether it is installed, which copy is newer, how to start it.
#pragma once

#include <string>

#include "dravolin/names.h"
#include "platform/platform.h"

namespace dravolin {

// The path without its last backslash and what follows; a backslash in the
// first position is never a cut.
std::string DirectoryOfPath(const std::string& path);
bool Is64BitWindows(FileOs& os);
// The directory of this library's own file; empty when it cannot be had
// whole (a cut path would name another directory). Every manager path below
// is then "none": nothing is found, started or trusted.
std::string LibraryDirectory(ProcessOs& os);

// The executables that make the manager count as installed, in the order
// they are looked for.
constexpr const char* kManagerExecutables[] = {DRAVOLIN_MANAGER_EXE, DRAVOLIN_MANAGER_LOCAL_COPY,
                                               DRAVOLIN_MANAGER_INSTALLED_COPY};

bool IsManagerInstalled(ProcessOs& processes, FileOs& files);
// The copy beside the library whose version is compared (empty without the
// library's directory)...
std::string LocalCopyPath(ProcessOs& os);
// ...with the installed copy's: in the system directory as this process
// sees it; for a 32-bit process on 64-bit Windows, the WOW64 one.
std::string InstalledCopyPath(FileOs& os);
// The ProductVersion text of a file, at most 259 characters; empty without one.
std::string ProductVersionOf(FileOs& os, const std::string& path);
// True when a's product version text is byte-wise greater than b's; false
// when a does not exist.
bool IsProductVersionGreater(FileOs& os, const std::string& a, const std::string& b);
// Starts the manager beside the library elevated with the parameter "0" and
// waits for it to end; false when it is not there.
bool LaunchManagerFrom(ProcessOs& processes, FileOs& files, ShellOs& shell);

// Everything above at once, for people (dravolinctl manager).
struct ManagerFiles {
  std::string directory;
  bool present[3] = {};  // kManagerExecutables, in order
  bool installed = false;
  std::string local_copy, local_version;
  std::string installed_copy, installed_version;
  bool local_newer = false;
};
ManagerFiles InspectManagerFiles(ProcessOs& processes, FileOs& files);

}  // namespace dravolin
