// dravolinctl: the operator's tool over Dravolin.dll.
//
// Every command acts through the DLL's exports, and uses the library's own
// code for each rule and name it shares with it (library.h). Exit codes:
// 0 the library answered success (a test: listed), 1 it answered failure (a
// test: not listed), 2 the command line was wrong.
#include <cstring>
#include <string>

#include "commands.h"
#include "dravolin/dravolin.h"

namespace ctl {
namespace {

int Help(const Args& a, const Options& o);

}  // namespace

const std::vector<Command>& AllCommands() {
  static const std::vector<Command> commands = {
      {"status", "[--json]", "every part of the shared state, the locks and the version", Status},
      {"sections", "[--json]", "whether each section exists, and its writer lock", Sections},
      {"get", "NAME [--json]", "read a setting: piece default-protect domain image-path clipboard-owner", Get},
      {"set", "NAME VALUE", "write a setting", Set},
      {"owner", "show | test TEXT", "the owner names; test: whether one occurs in TEXT", Owner},
      {"list", "NAME show|insert|erase|test [TEXT]", "name lists: except inject clipboard qmv-process qmv-document",
       List},
      {"depend", "show|add|del|sweep|count|flag ...", "protected processes: register, remove, sweep", Depend},
      {"hwnd", "show | add|del HANDLE", "dependent windows by handle", Hwnd},
      {"qmv", "show | add|del PID | flag MODE", "document-protection processes", Qmv},
      {"policy", "list | get CODE | set CODE V", "document-protection policy values", Policy},
      {"config-path", "[PATH]", "document-protection configuration path", ConfigPath},
      {"log", "[list] | add ... | del ...", "the admin log", Log},
      {"option", "list | get CODE | set CODE V", "the option block; 1012 in the registry or through the manager",
       Option},
      {"manager", "[--json]", "the manager's files, versions and pipe", Manager},
      {"explain", "PID|PATH [--document NAME]", "each protection answer for a process or path, and its rule", Explain},
      {"events", "[--interval MS] [--for SECONDS]", "follow the shared state: one line per change", Events},
      {"check", "[--repair] [--json]", "the invariants of every section; --repair mends them under the locks", Check},
      {"dump", "OFFSET LENGTH", "raw bytes of the main section (the only raw view)", Dump},
      {"close-map", "", "release this process's main view (CloseMemMap)", CloseMap},
      {"hold", "[SECONDS]", "keep the sections alive between commands, until `release`", Hold},
      {"wait-held", "", "wait until a `hold` is in place", WaitHeld},
      {"release", "", "end a `hold`", Release},
      {"version", "[--json]", "the tool's and the library's versions", Version},
      {"help", "[COMMAND]", "this list, or one command's usage", Help},
  };
  return commands;
}

namespace {

const Command* Find(const std::string& name) {
  for (const Command& c : AllCommands())
    if (name == c.name) return &c;
  return nullptr;
}

int Help(const Args& a, const Options&) {
  if (a.size() == 1) {
    const Command* c = Find(a[0]);
    if (c == nullptr) return Usage("unknown command '" + a[0] + "' (try `dravolinctl help`)");
    std::printf("usage: dravolinctl %s %s\n  %s\n", c->name, c->usage, c->help);
    return kExitOk;
  }
  std::printf("usage: dravolinctl COMMAND [ARGS] [--json]\n\n");
  for (const Command& c : AllCommands()) std::printf("  %-12s %-36s %s\n", c.name, c.usage, c.help);
  std::printf(
      "\nExit codes: 0 the library answered success (a test: listed), 1 it answered failure (a test: not\n"
      "listed), 2 the command line was wrong. Without a `hold` (or another process holding the sections),\n"
      "the state ends with each command.\n");
  return kExitOk;
}

}  // namespace
}  // namespace ctl

int main(int argc, char** argv) {
  ctl::Options options;
  ctl::Args args;
  bool help = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--json") {
      options.json = true;
    } else if (arg == "--confirm") {
      options.confirm = true;
    } else if (arg == "--repair") {
      options.repair = true;
    } else if (arg == "--help" || arg == "-h") {
      help = true;
    } else if (arg == "--version") {
      args.insert(args.begin(), "version");
    } else {
      args.push_back(arg);
    }
  }
  if (help || args.empty()) {
    ctl::Args topic;
    if (help && !args.empty()) topic.push_back(args[0]);
    return ctl::AllCommands().back().run(topic, options);
  }
  const ctl::Command* command = nullptr;
  for (const ctl::Command& c : ctl::AllCommands())
    if (args[0] == c.name) command = &c;
  if (command == nullptr) return ctl::Usage("unknown command '" + args[0] + "' (try `dravolinctl help`)");
  const int code = command->run(ctl::Args(args.begin() + 1, args.end()), options);
  ctl::FlushOrEnd();
  return code;
}
