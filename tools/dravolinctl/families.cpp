// The families of dravolinctl beyond the scalar settings.
#include <cstdio>

#include "commands.h"
#include "dravolin/dravolin.h"

namespace ctl {

std::vector<Command> FamilyCommands() { return {}; }

std::vector<StatusSection> StatusSections() { return {}; }

void AttachAllSections() { Q_GetShareData(); }

}  // namespace ctl
