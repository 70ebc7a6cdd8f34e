// The manager service's files, versions and pipe, as the library sees them.
#include <windows.h>

#include <iterator>

#include "commands.h"
#include "library.h"
#include "manager/manager_presence.h"

namespace ctl {

void ShowManager(Report& r) {
  const dravolin::ManagerFiles m = dravolin::InspectManagerFiles(Lib().os().processes, Lib().os().files);
  r.BeginObject("manager");
  r.Field("library_directory", m.directory);
  r.BeginObject("executables");
  for (std::size_t i = 0; i < std::size(dravolin::kManagerExecutables); ++i)
    r.Flag(dravolin::kManagerExecutables[i], m.present[i]);
  r.EndObject();
  r.Flag("installed", m.installed);
  r.Field("local_copy", m.local_copy);
  r.Field("local_version", m.local_version);
  r.Field("installed_copy", m.installed_copy);
  r.Field("installed_version", m.installed_version);
  r.Flag("local_copy_newer", m.local_newer);
  const bool pipe = Lib().os().shell.PipeExists(DRAVOLIN_MANAGER_PIPE_NAME);
  r.Flag("pipe", pipe);
  r.EndObject();
}

int Manager(const Args& a, const Options& o) {
  if (!a.empty()) return Usage("usage: manager");
  Report r(o.json);
  ShowManager(r);
  return kExitOk;
}

}  // namespace ctl
