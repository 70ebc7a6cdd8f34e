// The command families of dravolinctl; each subsystem's file adds its own.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "dravolin/layout.h"

namespace ctl {

using Args = std::vector<std::string>;

// Reports a usage or availability problem; 2 is the tool's exit code for it.
inline int Fail(const char* message) {
  std::fprintf(stderr, "dravolinctl: %s\n", message);
  return 2;
}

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
