// The manager service's files, versions and pipe, as the library sees them.
#include <windows.h>

#include <iterator>
#include <string>

#include "commands.h"
#include "library.h"
#include "manager/manager_presence.h"
#include "manager/options.h"

namespace ctl {

// What the persisted option would meet, in words that agree with the files listed.
std::string ManagerVerdict(const dravolin::ManagerFiles& m, bool pipe) {
  const std::string option = "option " + std::to_string(dravolin::kPersistedOption);
  if (!m.installed)
    return "no manager: none of its executables lies beside the library, so " + option + " sends nothing";
  std::string v =
      pipe ? "serving: its pipe exists" : "present beside the library, not running: " + option + " starts it";
  if (m.installed_version.empty()) v += "; no system copy to compare versions with";
  if (m.local_newer) v += "; the copy beside the library is newer, so a request starts it first";
  return v;
}

// Looks at the files and the pipe afresh for the status summary, and builds the same sentence as
// ShowManager through ManagerVerdict.
std::string ManagerSummary() {
  const dravolin::ManagerFiles m = dravolin::InspectManagerFiles(Lib().os().processes, Lib().os().files);
  return ManagerVerdict(m, Lib().os().shell.PipeExists(DRAVOLIN_MANAGER_PIPE_NAME));
}

void ShowManager(Report& r) {
  const dravolin::ManagerFiles m = dravolin::InspectManagerFiles(Lib().os().processes, Lib().os().files);
  // The pipe is looked up once, so that the verdict and the "pipe" flag below cannot disagree
  // within one report.
  const bool pipe = Lib().os().shell.PipeExists(DRAVOLIN_MANAGER_PIPE_NAME);
  r.BeginObject("manager");
  r.Field("verdict", ManagerVerdict(m, pipe));
  r.Field("library_directory", m.directory);
  r.BeginObject("executables");
  // Name i is paired with present[i], so both arrays must keep the same order and length.
  for (std::size_t i = 0; i < std::size(dravolin::kManagerExecutables); ++i)
    r.Flag(dravolin::kManagerExecutables[i], m.present[i]);
  r.EndObject();
  r.Flag("beside_library", m.installed);
  r.Field("local_copy", m.local_copy);
  r.Field("local_version", m.local_version);
  r.Field("installed_copy", m.installed_copy);
  r.Field("installed_version", m.installed_version);
  r.Flag("local_copy_newer", m.local_newer);
  r.Flag("pipe", pipe);
  r.EndObject();
}

}  // namespace ctl
