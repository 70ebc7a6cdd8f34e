// The rows of the command table: every command, its forms, their words
// and options with their kinds and ranges, their functions, and the keys
// each form's JSON prints (a key ending in ? is there only for some
// invocations; "a.b" is the member b of the object a).
#include <cstdint>

#include "commands.h"
#include "document/qmv_settings.h"
#include "edit_distance.h"
#include "manager/options.h"

namespace ctl {
namespace {

Word Verb(const char* verb) { return {WordKind::kVerb, verb, "", 0, 0, {}, false}; }
Word Text(const char* name, const char* what, bool optional = false) {
  return {WordKind::kText, name, what, 0, 0, {}, optional};
}
Word Choice(const char* name, const char* what, std::vector<std::string> choices) {
  return {WordKind::kChoice, name, what, 0, 0, std::move(choices), false};
}
Word Int32(const char* name, const char* what, std::int64_t min = INT32_MIN, std::int64_t max = INT32_MAX) {
  return {WordKind::kInt32, name, what, min, max, {}, false};
}
Word Uint32(const char* name, const char* what, std::int64_t min = 0, std::int64_t max = UINT32_MAX,
            bool optional = false) {
  return {WordKind::kUint32, name, what, min, max, {}, optional};
}
Word Handle() {
  return {WordKind::kHandle, "HANDLE", "window handle", 0, sizeof(void*) == 8 ? INT64_MAX : UINT32_MAX, {}, false};
}

const OptionSpec kJson{"--json", "print one JSON document (or one JSON line per event) for scripts"};
const OptionSpec kRepair{"--repair", "mend what is broken, under each section's writer lock"};
const OptionSpec kConfirm{"--confirm", "carry out the reset (option " + std::to_string(dravolin::kResetOption) +
                                           "), which zero-fills two sections"};
const OptionSpec kDocument{"--document", "also the document-protection answers for this document name", true,
                           Text("NAME", "document name")};
// Bounds that keep every duration's arithmetic in range: intervals up to an
// hour, and a hold below 2^32 ms.
const OptionSpec kInterval{"--interval", "look at the sections every MS milliseconds (default 100)", true,
                           Uint32("MS", "interval", 1, 3600000)};
const OptionSpec kFor{"--for", "end after SECONDS seconds (default: until Ctrl+C)", true,
                      Uint32("SECONDS", "duration")};

const Word kPid = Uint32("PID", "process id");
const Word kKey = Int32("KEY", "key");

std::vector<CommandRow> MakeTable() {
  return {
      {"status",
       "every part of the shared state, the locks and the version",
       {{{},
         {kJson},
         Status,
         "the summary first, then each part",
         {"summary", "taken", "version", "library_version", "sections", "settings", "owners", "lists",
          "protected_processes", "windows", "document_protection", "options", "admin_log"}}},
       "dravolinctl status --json > before.json"},
      {"sections",
       "whether each section exists, and the state of its writer lock",
       {{{}, {kJson}, Sections, "per section: exists, writer_lock (free, held, abandoned)", {"sections"}}},
       "dravolinctl sections"},
      {"get",
       "read a setting",
       {{{Choice("NAME", "setting", SettingNames())}, {kJson}, GetSetting, "the setting's value", {"<NAME>"}}},
       "dravolinctl get domain"},
      {"set",
       "write a setting",
       {{{Choice("NAME", "setting", SettingNames()), Text("VALUE", "value")},
         {},
         SetSetting,
         "a text setting takes any text, a number setting a 32-bit signed integer",
         {}}},
       "dravolinctl set piece 42"},
      {"owner",
       "the owner names, and whether one occurs in a text",
       {{{Verb("show")}, {kJson}, ShowOwnerNames, "the names", {"owners", "owners.count", "owners.names"}},
        {{Verb("test"), Text("TEXT", "text")},
         {kJson},
         TestOwner,
         "exit 0 when an owner name occurs in TEXT",
         {"owner"}}},
       "dravolinctl owner test \"C:\\Program Files\\Vendor\\app.exe\""},
      {"list",
       "the name lists",
       {{{Choice("NAME", "list", ListNames()), Verb("show")},
         {kJson},
         ShowListCommand,
         "the list's cursor, stored count and entries",
         {"<NAME>"}},
        {{Choice("NAME", "list", ListNames()), Verb("test"), Text("TEXT", "name")},
         {kJson},
         TestList,
         "exit 0 when an entry occurs in TEXT",
         {"listed"}},
        {{Choice("NAME", "list", ListNames()), Verb("insert"), Text("TEXT", "name")},
         {},
         InsertList,
         "store TEXT, unless an entry already covers it",
         {}},
        {{Choice("NAME", "list", ListNames()), Verb("erase"), Text("TEXT", "name")},
         {},
         EraseList,
         "erase the first entry that occurs in TEXT",
         {}}},
       "dravolinctl list except insert notepad.exe"},
      {"depend",
       "protected processes: register, remove, sweep, count",
       {{{Verb("show")},
         {kJson},
         ShowPart<ShowProtected>,
         "the registered processes and their keys",
         {"protected_processes", "protected_processes.stored_protect_count", "protected_processes.processes"}},
        {{Verb("add"), kPid, kKey}, {}, AddDependCommand, "register PID with KEY (0 is stored as 1)", {}},
        {{Verb("del"), kPid, kKey}, {}, DelDependCommand, "remove KEY from PID (0: every key)", {}},
        {{Verb("sweep")}, {kJson}, SweepDepend, "free the ended processes (Q_SetProtectFlag)", {"protect_flag"}},
        {{Verb("count")}, {kJson}, CountDepend, "the registered processes (Q_GetProtectCount)", {"protect_count"}},
        {{Verb("flag")}, {kJson}, FlagDepend, "this process's protect flag (Q_GetProtectFlag)", {"protect_flag"}}},
       "dravolinctl depend add 4242 7"},
      {"hwnd",
       "dependent windows by handle",
       {{{Verb("show")},
         {kJson},
         ShowPart<ShowWindows>,
         "the window table",
         {"windows", "windows.count", "windows.cursor", "windows.entries"}},
        {{Verb("add"), Handle()}, {}, AddHwnd, "record a window (AddDependHwnd)", {}},
        {{Verb("del"), Handle()}, {}, DelHwnd, "remove a window's entry (DelDependHwnd)", {}}},
       "dravolinctl hwnd add 0x10062"},
      {"qmv",
       "document-protection processes",
       {{{Verb("show")},
         {kJson},
         ShowPart<ShowQmv>,
         "the configuration path, the processes and the policies",
         {"document_protection", "document_protection.config_path", "document_protection.processes",
          "document_protection.policies"}},
        {{Verb("add"), kPid}, {}, AddQmv, "register PID (AddQMVDepend)", {}},
        {{Verb("del"), kPid}, {}, DelQmv, "remove PID (DelQMVDepend)", {}},
        {{Verb("flag"), Int32("MODE", "mode")},
         {kJson},
         FlagQmv,
         "P_GetProtectFlag(MODE): 1 sweeps, 0 counts",
         {"protect_flag"}}},
       "dravolinctl qmv flag 1"},
      {"policy",
       "document-protection policy values",
       {{{Verb("list")}, {kJson}, ShowPart<ShowPolicies>, "every policy code and its value or text", {"policies"}},
        {{Verb("get"), Int32("CODE", "policy code", dravolin::kFirstPolicyCode, dravolin::kLastPolicyCode)},
         {kJson},
         GetPolicy,
         "the code's value or text",
         {"<CODE>"}},
        {{Verb("set"), Int32("CODE", "policy code", dravolin::kFirstPolicyCode, dravolin::kLastPolicyCode),
          Text("VALUE", "value or text")},
         {},
         SetPolicy,
         "a text code takes a text, the others a 32-bit signed integer",
         {}}},
       "dravolinctl policy set 1000 \"watermark: confidential\""},
      {"config-path",
       "the document-protection configuration path",
       {{{}, {kJson}, ShowConfigPath, "the path", {"config_path"}},
        {{Text("PATH", "path")}, {}, SetConfigPath, "store PATH", {}}},
       "dravolinctl config-path C:\\qmv.ini"},
      {"log",
       "the admin log",
       {{{}, {kJson}, ShowPart<ShowLog>, "the records", {"admin_log", "admin_log.records"}},
        {{Verb("list")}, {kJson}, ShowPart<ShowLog>, "the records", {"admin_log", "admin_log.records"}},
        {{Verb("add"), Int32("PID", "process id"), Int32("KEY", "key number"), Text("NAME", "key name"),
          Text("CODE", "key code"), Text("TEXT", "text", true)},
         {},
         AddLog,
         "store a record (SetQAdminLog)",
         {}},
        {{Verb("del"), Int32("PID", "process id"), Int32("KEY", "key number")},
         {},
         DelLog,
         "remove PID's records with KEY (0: every record of PID)",
         {}},
        {{Verb("del"), Int32("PID", "process id"), Int32("KEY", "key number"), Text("NAME", "key name"),
          Text("CODE", "key code")},
         {},
         DelLog,
         "remove the record with KEY, NAME and CODE",
         {}}},
       "dravolinctl log add 4 7 session WIN \"a record\""},
      {"option",
       "the option block; option " + std::to_string(dravolin::kPersistedOption) +
           " lives in the registry or with the manager",
       {{{Verb("list")}, {kJson}, ShowPart<ShowOptions>, "every option but the reset", {"options"}},
        {{Verb("get"), Int32("CODE", "option code", dravolin::kFirstOptionCode, dravolin::kLastOptionCode)},
         {kJson},
         GetOption,
         "the option's value (" + std::to_string(dravolin::kPersistedOption) + " may ask the manager, and start it)",
         {"<CODE>"}},
        {{Verb("set"), Int32("CODE", "option code", dravolin::kFirstOptionCode, dravolin::kLastOptionCode),
          Int32("VALUE", "option value")},
         {kConfirm},
         SetOption,
         "store the value; the reset code takes --confirm",
         {}}},
       "dravolinctl option get 1005"},
      {"manager",
       "the manager's files, versions and pipe",
       {{{},
         {kJson},
         ShowPart<ShowManager>,
         "the verdict, then the files beside the library, their versions, the system copies and the pipe",
         {"manager"}}},
       "dravolinctl manager"},
      {"explain",
       "each protection answer for a process or a path, with the rule that decided it",
       {{{Text("PID|PATH", "process id or path")},
         {kDocument, kJson},
         Explain,
         "a process id, a path, or a bare image name (each running process of it)",
         {"explain", "explain.verdict", "explain.rule", "explain.pid?", "explain.path?", "explain.path_cut?",
          "explain.registration?", "explain.default_protect?", "explain.except?", "explain.inject?",
          "explain.protect_flag?", "explain.clipboard?", "explain.document_protection?", "explain.windows?",
          "explain.image?", "explain.processes?"}}},
       "dravolinctl explain \"C:\\Windows\\notepad.exe\""},
      {"events",
       "follow the shared state: one line per change while it runs",
       {{{},
         {kInterval, kFor, kJson},
         Events,
         "each line: the time, the event and its fields; --json: one JSON line each (format, time, event, fields)",
         {}}},
       "dravolinctl events --json --for 60"},
      {"diff",
       "what changed since a saved `status --json`, or between two",
       {{{Text("SNAPSHOT", "file"), Text("SNAPSHOT2", "file", true)},
         {kJson},
         Diff,
         "a `compared` line (from, since, to), then one line per change, as `events` names them",
         {}}},
       "dravolinctl status --json > before.json && ... && dravolinctl diff before.json"},
      {"check",
       "the invariants of every section; --repair mends them under the locks",
       {{{}, {kRepair, kJson}, Check, "the findings (section, rule, index)", {"findings", "broken", "repaired"}}},
       "dravolinctl check --repair"},
      {"dump",
       "raw bytes of the main section (the only raw view)",
       {{{Uint32("OFFSET", "offset", 0, DRAVOLIN_MAIN_SECTION_SIZE - 1),
          Uint32("LENGTH", "length", 1, DRAVOLIN_MAIN_SECTION_SIZE)},
         {},
         Dump,
         "hexadecimal rows of 16 bytes",
         {}}},
       "dravolinctl dump 416724 4"},
      {"close-map",
       "release this process's main view (CloseMemMap)",
       {{{}, {}, CloseMap, "released, or kept while protected processes are counted", {}}},
       "dravolinctl close-map"},
      {"hold",
       "keep the sections alive between commands, until `release`",
       {{{Uint32("SECONDS", "number of seconds", 1, 4294966, true)}, {}, Hold, "60 seconds unless given", {}}},
       "dravolinctl hold 600"},
      {"wait-held",
       "wait until a `hold` is in place",
       {{{}, {}, WaitHeld, "exit 0 once held", {}}},
       "dravolinctl wait-held"},
      {"release", "end a `hold`", {{{}, {}, Release, "the hold ends", {}}}, "dravolinctl release"},
      {"version",
       "the tool's and the library's versions",
       {{{}, {kJson}, Version, "the versions", {"dravolinctl", "library", "library_path", "bits"}}},
       "dravolinctl version --json"},
      {"help",
       "this list, or one command's forms, options, output and an example",
       {{{Text("COMMAND", "command", true)}, {}, Help, "the help", {}}},
       "dravolinctl help depend"},
  };
}

}  // namespace

const std::vector<CommandRow>& CommandTable() {
  static const std::vector<CommandRow> table = MakeTable();
  return table;
}

int Help(const Invocation& in) {
  if (!in.Given(0)) return PrintGeneralHelp(), kExitOk;
  const CommandRow* row = FindCommand(in.Text(0));
  if (row == nullptr) {
    std::vector<std::string> names;
    for (const CommandRow& r : CommandTable()) names.emplace_back(r.name);
    const std::string nearest = Nearest(in.Text(0), names);
    return Usage("unknown command " + TextQuoted(in.Text(0)) +
                 (nearest.empty() ? "" : " (did you mean '" + nearest + "'?)") + " (try `dravolinctl help`)");
  }
  PrintCommandHelp(*row);
  return kExitOk;
}

}  // namespace ctl
