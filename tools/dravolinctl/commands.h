// The command families of dravolinctl; each subsystem's file adds its own.
#pragma once

#include <string>
#include <vector>

#include "dravolin/layout.h"

namespace ctl {

using Args = std::vector<std::string>;

struct Command {
  const char* name;
  const char* usage;
  const char* help;
  int (*run)(const Args&);
};

struct StatusSection {
  void (*print)(const MainSegment* main);
};

// Registered by the family files.
std::vector<Command> FamilyCommands();
std::vector<Command> OptionCommands();
std::vector<StatusSection> StatusSections();
void AttachAllSections();

}  // namespace ctl
