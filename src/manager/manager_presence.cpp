/*
 * Works out where the manager's files lie, which of them exist and whose product version is
 * greater, and starts the manager. All paths come from two places, the library's own directory and
 * the system directory, and LibraryDirectory answers an empty string when the first cannot be had,
 * which callers test before they append a name. Nothing is kept between calls: each function asks
 * the system again, so answers follow the files as they are at that moment.
 */
#include "manager/manager_presence.h"

#include <cstdio>
#include <iterator>

#include "manager/version_info.h"

namespace dravolin {
namespace {

// Every path here is built for a 260-byte buffer (MAX_PATH); a longer one
// names no file we look for.
constexpr std::size_t kMaxPath = 260;

// Strictly less, to leave room for the terminating zero: 259 characters fit, 260 do not.
bool Fits(const std::string& path) { return path.size() < kMaxPath; }

// The length test comes first, so an overlong path counts as absent without the system being
// asked.
bool Exists(FileOs& os, const std::string& path) { return Fits(path) && os.FileExists(path.c_str()); }

}  // namespace

std::string DirectoryOfPath(const std::string& path) {
  const std::size_t cut = path.find_last_of('\\');
  // "C:\app\lib.dll" gives "C:\app", and "C:\lib.dll" gives "C:". The result has no trailing
  // backslash here, so callers add their own. A path without a backslash comes back whole.
  return cut == std::string::npos || cut == 0 ? path : path.substr(0, cut);
}

bool Is64BitWindows(FileOs& os) { return os.NativeProcessorArchitecture() == kProcessorArchitectureAmd64; }

std::string LibraryDirectory(ProcessOs& os) {
  char path[kModulePathCapacity];
  // A cut path would name another directory.
  if (os.ModulePath(Module::kLibrary, path, sizeof path) != PathLookup::kWhole) return {};
  return DirectoryOfPath(path);
}

// Without the library's own directory there is no manager: its paths would
// name files at the root of the current drive.
bool IsManagerInstalled(ProcessOs& processes, FileOs& files) {
  const std::string directory = LibraryDirectory(processes);
  if (directory.empty()) return false;
  for (const char* name : kManagerExecutables)
    if (Exists(files, directory + "\\" + name)) return true;
  return false;
}

std::string LocalCopyPath(ProcessOs& os) {
  const std::string directory = LibraryDirectory(os);
  return directory.empty() ? std::string() : directory + "\\" DRAVOLIN_MANAGER_LOCAL_COPY;
}

std::string InstalledCopyPath(FileOs& os) {
  char system[kMaxPath] = "";
  // Windows redirects a 32-bit process from the system directory to the WOW64 one, so that
  // directory is requested directly and the path names the place really used.
  if (Is64BitWindows(os) && !os.Is64BitProcess()) {
    os.SystemWow64Directory(system, sizeof system);
  } else {
    os.SystemDirectory(system, sizeof system);
  }
  return std::string(system) + "\\" DRAVOLIN_MANAGER_INSTALLED_COPY;
}

std::string ProductVersionOf(FileOs& os, const std::string& path) {
  CFileVersionInfo info(os);
  // A path that does not fit is never loaded, so its version stays empty.
  if (Fits(path)) info.LoadFromFile(path.c_str());
  std::string version = info.GetProductVersion();
  if (version.size() >= kMaxPath) version.resize(kMaxPath - 1);
  return version;
}

bool IsProductVersionGreater(FileOs& os, const std::string& a, const std::string& b) {
  const std::string va = ProductVersionOf(os, a);
  // An existing file without a version has an empty text too, so existence is tested separately.
  if (!Exists(os, a)) return false;
  const std::string vb = ProductVersionOf(os, b);
  // Byte-wise over a's length; b's bytes past its end read as its zeros.
  for (std::size_t i = 0; i < va.size(); ++i) {
    const auto ca = static_cast<unsigned char>(va[i]);
    const auto cb = static_cast<unsigned char>(i < vb.size() ? vb[i] : '\0');
    // The first differing byte decides: "1.2.1" against "1.2" reaches '.' against zero and is
    // greater. The other way round the loop ends with no difference and the answer is false, as it
    // is for equal texts.
    if (ca != cb) return ca > cb;
  }
  return false;
}

bool LaunchManagerFrom(ProcessOs& processes, FileOs& files, ShellOs& shell) {
  const std::string directory = LibraryDirectory(processes);
  if (directory.empty()) return false;
  const std::string launcher = directory + "\\" DRAVOLIN_MANAGER_EXE;
  if (!Exists(files, launcher)) return false;
  char parameter[16];
  std::snprintf(parameter, sizeof parameter, "%d", 0);
  shell.RunElevatedAndWait(launcher.c_str(), parameter);
  // True says that the launcher was there and its start was requested; the outcome of the run is
  // not reported.
  return true;
}

ManagerFiles InspectManagerFiles(ProcessOs& processes, FileOs& files) {
  ManagerFiles m;
  m.directory = LibraryDirectory(processes);
  for (std::size_t i = 0; i < std::size(kManagerExecutables); ++i) {
    m.present[i] = !m.directory.empty() && Exists(files, m.directory + "\\" + kManagerExecutables[i]);
    m.installed = m.installed || m.present[i];
  }
  m.local_copy = LocalCopyPath(processes);
  m.local_version = ProductVersionOf(files, m.local_copy);
  m.installed_copy = InstalledCopyPath(files);
  m.installed_version = ProductVersionOf(files, m.installed_copy);
  // Uses the same test as CNorvikCmd::IsLocalCopyNewer, so the report shows the answer that
  // SendRequest acts on.
  m.local_newer = IsProductVersionGreater(files, m.local_copy, m.installed_copy);
  return m;
}

}  // namespace dravolin
