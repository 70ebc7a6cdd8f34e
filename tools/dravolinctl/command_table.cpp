// The rows of the command table: every command, its forms, their words
// and options with their kinds and ranges, their functions, and the keys
// each form's JSON prints (a key ending in ? is there only for some
// invocations; "a.b" is the member b of the object a).
#include <cstdint>

#include "commands.h"
#include "document/qmv_settings.h"
#include "edit_distance.h"
#include "lists/name_lists.h"
#include "manager/options.h"
#include "setting_table.h"

namespace ctl {
namespace {

Word Verb(const char* verb) { return {WordKind::kVerb, verb, "", 0, 0, {}, false}; }
template <typename T>
TypedWord<T> Typed(WordKind kind, const char* name, const char* what, std::int64_t min = 0, std::int64_t max = 0,
                   std::vector<std::string> choices = {}, bool optional = false) {
  TypedWord<T> w;
  static_cast<Word&>(w) = {kind, name, what, min, max, std::move(choices), optional};
  return w;
}
TypedWord<std::string> Text(const char* name, const char* what) {
  return Typed<std::string>(WordKind::kText, name, what);
}
TypedWord<std::optional<std::string>> OptionalText(const char* name, const char* what) {
  return Typed<std::optional<std::string>>(WordKind::kText, name, what, 0, 0, {}, true);
}
TypedWord<std::string> Choice(const char* name, const char* what, std::vector<std::string> choices) {
  return Typed<std::string>(WordKind::kChoice, name, what, 0, 0, std::move(choices));
}
TypedWord<std::int32_t> Int32(const char* name, const char* what, std::int64_t min = INT32_MIN,
                              std::int64_t max = INT32_MAX) {
  return Typed<std::int32_t>(WordKind::kInt32, name, what, min, max);
}
TypedWord<std::uint32_t> Uint32(const char* name, const char* what, std::int64_t min = 0,
                                std::int64_t max = UINT32_MAX) {
  return Typed<std::uint32_t>(WordKind::kUint32, name, what, min, max);
}
TypedWord<std::optional<std::uint32_t>> OptionalUint32(const char* name, const char* what, std::int64_t min,
                                                       std::int64_t max) {
  return Typed<std::optional<std::uint32_t>>(WordKind::kUint32, name, what, min, max, {}, true);
}
TypedWord<void*> Handle() {
  return Typed<void*>(WordKind::kHandle, "HANDLE", "window handle", 0, sizeof(void*) == 8 ? INT64_MAX : UINT32_MAX);
}

const OptionDef kJson{"--json", "print one JSON document (or one JSON line per event) for scripts"};
const OptionDef kRepair{"--repair", "mend what is broken, under each section's writer lock"};
const OptionDef kConfirm{"--confirm", "carry out the reset (option " + std::to_string(dravolin::kResetOption) +
                                          "), which zero-fills two sections"};
const OptionDef kDocument{"--document", "also the document-protection answers for this document name", true,
                          Text("NAME", "document name")};
// Bounds that keep every duration's arithmetic in range: intervals up to an
// hour, and a hold below 2^32 ms.
const OptionDef kInterval{"--interval", "look at the sections every MS milliseconds (default 100)", true,
                          Uint32("MS", "interval", 1, 3600000)};
const OptionDef kFor{"--for", "end after SECONDS seconds (default: until Ctrl+C)", true, Uint32("SECONDS", "duration")};

const TypedWord<std::uint32_t> kPid = Uint32("PID", "process id");
const TypedWord<std::int32_t> kKey = Int32("KEY", "key");
const TypedWord<std::int32_t> kPolicyCode =
    Int32("CODE", "policy code", dravolin::kFirstPolicyCode, dravolin::kLastPolicyCode);
const TypedWord<std::int32_t> kOptionCode =
    Int32("CODE", "option code", dravolin::kFirstOptionCode, dravolin::kLastOptionCode);

// The forms that take only --json.
template <void (*Show)(Report&)>
Form ShowForm(std::vector<Bound<JsonValues>> words, std::string help, std::vector<std::string> output) {
  return FormOf(std::move(words), {Option(&JsonValues::json, kJson)}, ShowPart<Show>, std::move(help),
                std::move(output));
}
Form JsonForm(std::vector<Bound<JsonValues>> words, int (*run)(const JsonValues&), std::string help,
              std::vector<std::string> output) {
  return FormOf(std::move(words), {Option(&JsonValues::json, kJson)}, run, std::move(help), std::move(output));
}

std::vector<std::string> ListNames() {
  std::vector<std::string> names;
  for (const dravolin::NameListInfo& l : dravolin::kNameLists) names.emplace_back(l.key);
  return names;
}

std::vector<CommandRow> MakeTable() {
  using LV = ListValues;
  using LT = ListTextValues;
  return {
      {"status",
       "every part of the shared state, the locks and the version",
       {JsonForm({}, Status, "the summary first, then each part",
                 {"summary", "taken", "version", "library_version", "sections", "settings", "owners", "lists",
                  "protected_processes", "windows", "document_protection", "options", "admin_log"})},
       "dravolinctl status --json > before.json"},
      {"sections",
       "whether each section exists, and the state of its writer lock",
       {JsonForm({}, Sections, "per section: exists, writer_lock (none, free, held, abandoned)", {"sections"})},
       "dravolinctl sections"},
      {"get",
       "read a setting",
       {FormOf({Param(&SettingValues::name, Choice("NAME", "setting", SettingNames()))},
               {Option(&SettingValues::json, kJson)}, GetSetting,
               "the setting's value, under its JSON key: NAME with _ for - (default_protect)", {"<NAME>"})},
       "dravolinctl get domain"},
      {"set",
       "write a setting",
       {FormOf({Param(&SetSettingValues::name, Choice("NAME", "setting", SettingNames())),
                Param(&SetSettingValues::value, Text("VALUE", "value"))},
               {}, SetSetting, "a text setting takes any text, a number setting a 32-bit signed integer", {})},
       "dravolinctl set piece 42"},
      {"owner",
       "the owner names, and whether one occurs in a text",
       {JsonForm({Verb("show")}, ShowOwnerNames, "the names", {"owners", "owners.count", "owners.names"}),
        FormOf({Verb("test"), Param(&TextValues::text, Text("TEXT", "text"))}, {Option(&TextValues::json, kJson)},
               TestOwner, "exit 0 when an owner name occurs in TEXT", {"owner"})},
       "dravolinctl owner test \"C:\\Program Files\\Vendor\\app.exe\""},
      {"list",
       "the name lists",
       {FormOf({Param(&LV::list, Choice("NAME", "list", ListNames())), Verb("show")}, {Option(&LV::json, kJson)},
               ShowListCommand,
               "the list's entries; a cursor list also its cursor, its stored count (the slots it has used, "
               "erased ones among them) and its erased entries",
               {"<NAME>"}),
        FormOf({Param(&LT::list, Choice("NAME", "list", ListNames())), Verb("test"),
                Param(&LT::text, Text("TEXT", "name"))},
               {Option(&LT::json, kJson)}, TestList, "exit 0 when an entry occurs in TEXT", {"listed"}),
        FormOf({Param(&LT::list, Choice("NAME", "list", ListNames())), Verb("insert"),
                Param(&LT::text, Text("TEXT", "name"))},
               {}, InsertList, "store TEXT, unless an entry already covers it", {}),
        FormOf({Param(&LT::list, Choice("NAME", "list", ListNames())), Verb("erase"),
                Param(&LT::text, Text("TEXT", "name"))},
               {}, EraseList, "erase the first entry that occurs in TEXT", {})},
       "dravolinctl list except insert notepad.exe"},
      {"depend",
       "protected processes: register, remove, sweep, count",
       {ShowForm<ShowProtected>(
            {Verb("show")}, "the registered processes and their keys",
            {"protected_processes", "protected_processes.stored_protect_count", "protected_processes.processes"}),
        FormOf({Verb("add"), Param(&PidKeyValues::pid, kPid), Param(&PidKeyValues::key, kKey)}, {}, AddDependCommand,
               "register PID with KEY (0 is stored as 1)", {}),
        FormOf({Verb("del"), Param(&PidKeyValues::pid, kPid), Param(&PidKeyValues::key, kKey)}, {}, DelDependCommand,
               "remove KEY from PID (0: every key)", {}),
        JsonForm({Verb("sweep")}, SweepDepend, "free the ended processes (Q_SetProtectFlag)", {"protect_flag"}),
        JsonForm({Verb("count")}, CountDepend, "the registered processes (Q_GetProtectCount)", {"protect_count"}),
        JsonForm({Verb("flag")}, FlagDepend, "this process's protect flag (Q_GetProtectFlag)", {"protect_flag"})},
       "dravolinctl depend add 4242 7"},
      {"hwnd",
       "dependent windows by handle",
       {ShowForm<ShowWindows>({Verb("show")}, "the window table",
                              {"windows", "windows.count", "windows.cursor", "windows.entries"}),
        FormOf({Verb("add"), Param(&WindowValues::window, Handle())}, {}, AddHwnd, "record a window (AddDependHwnd)",
               {}),
        FormOf({Verb("del"), Param(&WindowValues::window, Handle())}, {}, DelHwnd,
               "remove a window's entry (DelDependHwnd)", {})},
       "dravolinctl hwnd add 0x10062"},
      {"qmv",
       "document-protection processes",
       {ShowForm<ShowQmv>({Verb("show")}, "the configuration path, the processes and the policies",
                          {"document_protection", "document_protection.config_path", "document_protection.processes",
                           "document_protection.policies"}),
        FormOf({Verb("add"), Param(&PidValues::pid, kPid)}, {}, AddQmv, "register PID (AddQMVDepend)", {}),
        FormOf({Verb("del"), Param(&PidValues::pid, kPid)}, {}, DelQmv, "remove PID (DelQMVDepend)", {}),
        FormOf({Verb("flag"), Param(&ModeValues::mode, Int32("MODE", "mode"))}, {Option(&ModeValues::json, kJson)},
               FlagQmv, "P_GetProtectFlag(MODE): 1 sweeps, 0 counts", {"protect_flag"})},
       "dravolinctl qmv flag 1"},
      {"policy",
       "document-protection policy values",
       {ShowForm<ShowPolicies>({Verb("list")}, "every policy code and its value or text", {"policies"}),
        FormOf({Verb("get"), Param(&CodeValues::code, kPolicyCode)}, {Option(&CodeValues::json, kJson)}, GetPolicy,
               "the code's value or text, under the code in decimal", {"<CODE>"}),
        FormOf({Verb("set"), Param(&PolicySetValues::code, kPolicyCode),
                Param(&PolicySetValues::value, Text("VALUE", "value or text"))},
               {}, SetPolicy, "a text code takes a text, the others a 32-bit signed integer", {})},
       "dravolinctl policy set 1000 \"watermark: confidential\""},
      {"config-path",
       "the document-protection configuration path",
       {JsonForm({}, ShowConfigPath, "the path", {"config_path"}),
        FormOf({Param(&PathValues::path, Text("PATH", "path"))}, {}, SetConfigPath, "store PATH", {})},
       "dravolinctl config-path C:\\qmv.ini"},
      {"log",
       "the admin log",
       {ShowForm<ShowLog>({}, "the records", {"admin_log", "admin_log.records"}),
        ShowForm<ShowLog>({Verb("list")}, "the records", {"admin_log", "admin_log.records"}),
        FormOf(
            {Verb("add"), Param(&LogAddValues::pid, Int32("PID", "process id")),
             Param(&LogAddValues::key, Int32("KEY", "key number")),
             Param(&LogAddValues::name, Text("NAME", "key name")), Param(&LogAddValues::code, Text("CODE", "key code")),
             Param(&LogAddValues::text, OptionalText("TEXT", "text"))},
            {}, AddLog, "store a record (SetQAdminLog)", {}),
        FormOf({Verb("del"), Param(&LogDelValues::pid, Int32("PID", "process id")),
                Param(&LogDelValues::key, Int32("KEY", "key number"))},
               {}, DelLog, "remove PID's records with KEY (0: every record of PID)", {}),
        FormOf({Verb("del"), Param(&LogDelKeyValues::pid, Int32("PID", "process id")),
                Param(&LogDelKeyValues::key, Int32("KEY", "key number")),
                Param(&LogDelKeyValues::name, Text("NAME", "key name")),
                Param(&LogDelKeyValues::code, Text("CODE", "key code"))},
               {}, DelLogKey, "remove the record with KEY, NAME and CODE", {})},
       "dravolinctl log add 4 7 session WIN \"a record\""},
      {"option",
       "the option block; option " + std::to_string(dravolin::kPersistedOption) +
           " lives in the registry or with the manager",
       {ShowForm<ShowOptions>({Verb("list")}, "every option but the reset", {"options"}),
        FormOf({Verb("get"), Param(&CodeValues::code, kOptionCode)}, {Option(&CodeValues::json, kJson)}, GetOption,
               "the option's value, under the code in decimal (" + std::to_string(dravolin::kPersistedOption) +
                   " may ask the manager, and start it)",
               {"<CODE>"}),
        FormOf({Verb("set"), Param(&OptionSetValues::code, kOptionCode),
                Param(&OptionSetValues::value, Int32("VALUE", "option value"))},
               {Option(&OptionSetValues::confirm, kConfirm)}, SetOption,
               "store the value; the reset code takes --confirm", {})},
       "dravolinctl option get 1005"},
      {"manager",
       "the manager's files, versions and pipe",
       {ShowForm<ShowManager>(
           {}, "the verdict, then the files beside the library, their versions, the system copies and the pipe",
           {"manager"})},
       "dravolinctl manager"},
      {"explain",
       "each protection answer for a process or a path, with the rule that decided it",
       {FormOf({Param(&ExplainValues::subject, Text("PID|PATH", "process id or path"))},
               {Option(&ExplainValues::document, kDocument), Option(&ExplainValues::json, kJson)}, Explain,
               "a process id, a path, or a bare image name (each running process of it)",
               {"explain", "explain.verdict", "explain.rule", "explain.pid?", "explain.path?", "explain.path_cut?",
                "explain.registration?", "explain.default_protect?", "explain.except?", "explain.inject?",
                "explain.protect_flag?", "explain.clipboard?", "explain.document_protection?", "explain.windows?",
                "explain.image?", "explain.processes?"})},
       "dravolinctl explain \"C:\\Windows\\notepad.exe\""},
      {"events",
       "follow the shared state: one line per change while it runs",
       {FormOf<EventsValues>({},
                             {Option(&EventsValues::interval_ms, kInterval), Option(&EventsValues::seconds, kFor),
                              Option(&EventsValues::json, kJson)},
                             Events,
                             "each line: the time, the event and its fields; --json: one JSON line each (format, "
                             "time, event, fields)",
                             {})},
       "dravolinctl events --json --for 60"},
      {"diff",
       "what changed since a saved `status --json`, or between two",
       {FormOf({Param(&DiffValues::from, Text("SNAPSHOT", "file")),
                Param(&DiffValues::to, OptionalText("SNAPSHOT2", "file"))},
               {Option(&DiffValues::json, kJson)}, Diff,
               "a `compared` line (from, since, to), then one line per change, as `events` names them", {})},
       "dravolinctl status --json > before.json && ... && dravolinctl diff before.json"},
      {"check",
       "the invariants of every section; --repair mends them under the locks",
       {FormOf<CheckValues>({}, {Option(&CheckValues::repair, kRepair), Option(&CheckValues::json, kJson)}, Check,
                            "the findings (section, rule, index)", {"findings", "broken", "repaired"})},
       "dravolinctl check --repair"},
      {"dump",
       "raw bytes of the main section (the only raw view)",
       {FormOf({Param(&DumpValues::offset, Uint32("OFFSET", "offset", 0, DRAVOLIN_MAIN_SECTION_SIZE - 1)),
                Param(&DumpValues::length, Uint32("LENGTH", "length", 1, DRAVOLIN_MAIN_SECTION_SIZE))},
               {}, Dump, "hexadecimal rows of 16 bytes, each with its offset and the bytes as ASCII", {})},
       "dravolinctl dump 416724 4"},
      {"close-map",
       "release this process's main view (CloseMemMap)",
       {FormOf<NoValues>({}, {}, CloseMap, "released, or kept while protected processes are counted", {})},
       "dravolinctl close-map"},
      {"hold",
       "keep the sections alive between commands, until `release`",
       {FormOf({Param(&HoldValues::seconds, OptionalUint32("SECONDS", "number of seconds", 1, 4294966))}, {}, Hold,
               "60 seconds unless given", {})},
       "dravolinctl hold 600"},
      {"wait-held",
       "wait until a `hold` is in place",
       {FormOf<NoValues>({}, {}, WaitHeld, "exit 0 once held", {})},
       "dravolinctl wait-held"},
      {"release",
       "end a `hold`",
       {FormOf<NoValues>({}, {}, Release, "the hold ends; says whether there was one", {})},
       "dravolinctl release"},
      {"version",
       "the tool's and the library's versions",
       {JsonForm({}, Version, "the versions", {"dravolinctl", "library", "library_path", "bits"})},
       "dravolinctl version --json"},
      {"help",
       "this list, or one command's forms, options, output and an example",
       {FormOf({Param(&HelpValues::command, OptionalText("COMMAND", "command"))}, {}, Help, "the help", {})},
       "dravolinctl help depend"},
  };
}

}  // namespace

const std::vector<CommandRow>& CommandTable() {
  static const std::vector<CommandRow> table = MakeTable();
  return table;
}

int Help(const HelpValues& v) {
  if (!v.command) return PrintGeneralHelp(), kExitOk;
  const CommandRow* row = FindCommand(*v.command);
  if (row == nullptr) return UnknownCommand(*v.command);
  PrintCommandHelp(*row);
  return kExitOk;
}

int UnknownCommand(const std::string& name) {
  std::vector<std::string> names;
  for (const CommandRow& r : CommandTable()) names.emplace_back(r.name);
  const std::string nearest = Nearest(name, names);
  return Usage("unknown command " + TextQuoted(name) + (nearest.empty() ? "" : " (did you mean '" + nearest + "'?)") +
               " (try `dravolinctl help`)");
}

}  // namespace ctl
