// dravolinctl: the operator's tool over Dravolin.dll.
//
// Every command acts through the DLL's exports, and uses the library's own
// code for each rule and name it shares with it (library.h). Exit codes:
// 0 the library answered success (a test: listed), 1 it answered failure (a
// test: not listed), 2 the command line was wrong.
//
// The command table says, for each command, its forms: the sub-verb, the
// arguments, the flags each form takes, and its help. One dispatcher checks
// a command line against it before any handler runs.
#include <algorithm>
#include <cstring>
#include <string>

#include "commands.h"
#include "dravolin/dravolin.h"

namespace ctl {
namespace {

// Declared ahead because Table() stores its address, while its body below reads Table().
int Help(const Args& a, const Options& o);

// The flags, each taken only by the forms that name it.
enum Flag : unsigned { kNoFlags = 0, kJsonFlag = 1, kRepairFlag = 2, kConfirmFlag = 4 };
struct FlagName {
  const char* name;
  Flag flag;
};
// The one list of flag spellings: SplitFlags recognises flags by it, FormUsage prints from it and
// Dispatch turns a spelling back into its bit. The bits are distinct powers of two so that a form
// can combine them.
constexpr FlagName kFlags[] = {{"--json", kJsonFlag}, {"--repair", kRepairFlag}, {"--confirm", kConfirmFlag}};

// Options that take a value, passed on to their command's handler with it.
constexpr const char* kValueOptions[] = {"--document", "--interval", "--for"};

// A form of a command. `sub` is its sub-verb (null for none), found at
// argument `sub_at`; `args` names every argument after the command, and
// there are min_args to max_args of them.
struct Form {
  const char* sub;
  int sub_at;
  const char* args;
  // The sub-verb and any value options are counted too: "depend add PID KEY" has 3, and "events
  // --interval 500 --for 60" has 4.
  int min_args, max_args;
  // The Flag bits this form accepts, joined with |. Dispatch refuses a flag whose bit is not set
  // here.
  unsigned flags;
};

// One row drives three things: the dispatch through command.run, the check of the arguments
// against forms, and the help text.
struct CommandRow {
  Command command;
  std::vector<Form> forms;
  const char* output;   // for help: what it prints, its JSON keys
  const char* example;  // for help: one invocation
};

constexpr unsigned kJ = kJsonFlag;

// Built once, on the first call, and constant from then on, so the row and form pointers that
// FindCommand and MatchForm return stay valid until the program ends. The order is that of the
// help list, and "help" must stay the last row: main reaches it as AllCommands().back().
const std::vector<CommandRow>& Table() {
  static const std::vector<CommandRow> table = {
      {{"status", "[--json]", "every part of the shared state, the locks and the version", Status},
       {{nullptr, 0, "", 0, 0, kJ}},
       "version, library_version, sections, settings, owners, lists, protected_processes, windows, "
       "document_protection, options, admin_log",
       "dravolinctl status --json"},
      {{"sections", "[--json]", "whether each section exists, and its writer lock", Sections},
       {{nullptr, 0, "", 0, 0, kJ}},
       "sections: per section (main, except, qmv, adminlog) exists and writer_lock (free, held, abandoned)",
       "dravolinctl sections"},
      {{"get", "NAME [--json]", "read a setting: piece default-protect domain image-path clipboard-owner", Get},
       {{nullptr, 0, "NAME", 1, 1, kJ}},
       "the setting under its name",
       "dravolinctl get domain"},
      {{"set", "NAME VALUE", "write a setting", Set},
       {{nullptr, 0, "NAME VALUE", 2, 2, kNoFlags}},
       "NAME = VALUE",
       "dravolinctl set piece 42"},
      {{"owner", "show | test TEXT", "the owner names; test: whether one occurs in TEXT", Owner},
       {{"show", 0, "show", 1, 1, kJ}, {"test", 0, "test TEXT", 2, 2, kJ}},
       "owners: count (as stored) and names; test: owner (exit 0 when one occurs)",
       "dravolinctl owner test \"C:\\Program Files\\Vendor\\app.exe\""},
      {{"list", "NAME show|insert|erase|test [TEXT]", "name lists: except inject clipboard qmv-process qmv-document",
        List},
       {{"show", 1, "NAME show", 2, 2, kJ},
        {"test", 1, "NAME test TEXT", 3, 3, kJ},
        {"insert", 1, "NAME insert TEXT", 3, 3, kNoFlags},
        {"erase", 1, "NAME erase TEXT", 3, 3, kNoFlags}},
       "show: the list's cursor, count (stored) and entries (slot, name); test: listed (exit 0 when listed)",
       "dravolinctl list except insert notepad.exe"},
      {{"depend", "show | add|del PID KEY | sweep | count | flag", "protected processes: register, remove, sweep",
        Depend},
       {{"show", 0, "show", 1, 1, kJ},
        {"add", 0, "add PID KEY", 3, 3, kNoFlags},
        {"del", 0, "del PID KEY", 3, 3, kNoFlags},
        {"sweep", 0, "sweep", 1, 1, kJ},
        {"count", 0, "count", 1, 1, kJ},
        {"flag", 0, "flag", 1, 1, kJ}},
       "show: protect_count (as stored) and processes (slot, pid, alive, keys); sweep and flag: protect_flag; "
       "count: protect_count",
       "dravolinctl depend add 4242 7"},
      {{"hwnd", "show | add|del HANDLE", "dependent windows by handle", Hwnd},
       {{"show", 0, "show", 1, 1, kJ},
        {"add", 0, "add HANDLE", 2, 2, kNoFlags},
        {"del", 0, "del HANDLE", 2, 2, kNoFlags}},
       "show: windows: count, cursor, entries (slot, kind, pid, window, state)",
       "dravolinctl hwnd add 0x10062"},
      {{"qmv", "show | add|del PID | flag MODE", "document-protection processes", Qmv},
       {{"show", 0, "show", 1, 1, kJ},
        {"add", 0, "add PID", 2, 2, kNoFlags},
        {"del", 0, "del PID", 2, 2, kNoFlags},
        {"flag", 0, "flag MODE", 2, 2, kJ}},
       "show: document_protection: config_path, processes (slot, pid, alive), policies; flag: protect_flag",
       "dravolinctl qmv flag 1"},
      {{"policy", "list | get CODE | set CODE V", "document-protection policy values", Policy},
       {{"list", 0, "list", 1, 1, kJ},
        {"get", 0, "get CODE", 2, 2, kJ},
        {"set", 0, "set CODE VALUE|TEXT", 3, 3, kNoFlags}},
       "list: policies \"1000\" to \"1016\"; get: the code's value or text",
       "dravolinctl policy set 1000 \"watermark: confidential\""},
      {{"config-path", "[PATH]", "document-protection configuration path", ConfigPath},
       {{nullptr, 0, "[PATH]", 0, 1, kJ}},
       "config_path",
       "dravolinctl config-path"},
      {{"log", "[list] | add ... | del ...", "the admin log", Log},
       {{nullptr, 0, "", 0, 0, kJ},
        {"list", 0, "list", 1, 1, kJ},
        {"add", 0, "add PID KEY NAME CODE [TEXT]", 5, 6, kNoFlags},
        {"del", 0, "del PID KEY [NAME CODE]", 3, 5, kNoFlags}},
       "admin_log: records (record, pid, alive, key_number, key_name, key_code, the texts, values)",
       "dravolinctl log add 4 7 session WIN \"a record\""},
      {{"option", "list | get CODE | set CODE V", "the option block; 1012 in the registry or through the manager",
        Option},
       {{"list", 0, "list", 1, 1, kJ},
        {"get", 0, "get CODE", 2, 2, kJ},
        {"set", 0, "set CODE VALUE [--confirm for 1003]", 3, 3, kConfirmFlag}},
       "list: options \"1000\" to \"1020\" without 1003; get: the code's value",
       "dravolinctl option get 1005"},
      {{"manager", "[--json]", "the manager's files, versions and pipe", Manager},
       {{nullptr, 0, "", 0, 0, kJ}},
       "manager: installed, the files beside the library and their versions, the system copies, the pipe",
       "dravolinctl manager"},
      {{"explain", "PID|PATH [--document NAME]", "each protection answer for a process or path, and its rule", Explain},
       {{nullptr, 0, "PID|PATH [--document NAME]", 1, 3, kJ}},
       "explain: pid, path, path_cut, registration, default_protect, except, inject, protect_flag (answer, rule), "
       "clipboard, document_protection (flag mode_0 and mode_1, ended_processes), windows",
       "dravolinctl explain \"C:\\Windows\\notepad.exe\""},
      {{"events", "[--interval MS] [--for SECONDS]", "follow the shared state: one line per change", Events},
       {{nullptr, 0, "[--interval MS] [--for SECONDS]", 0, 4, kJ}},
       "one line per change, while it runs: it sees only what happens while it runs (`dravolinctl diff` compares a "
       "saved `status --json` with now); time, event and its fields",
       "dravolinctl events --json --for 60"},
      {{"diff", "SNAPSHOT [SNAPSHOT2]", "what changed since a saved `status --json` (or between two)", Diff},
       {{nullptr, 0, "SNAPSHOT [SNAPSHOT2]", 1, 2, kJ}},
       "a `compared` line, then one line per change, as `events` names them: pid-registered, key-added, "
       "entry-inserted, setting-changed, option-changed, policy-changed, window-recorded, log-stored and the rest",
       "dravolinctl status --json > before.json && ... && dravolinctl diff before.json"},
      {{"check", "[--repair] [--json]", "the invariants of every section; --repair mends them under the locks", Check},
       {{nullptr, 0, "", 0, 0, kJ | kRepairFlag}},
       "findings (section, rule, index), broken, repaired",
       "dravolinctl check --repair"},
      {{"dump", "OFFSET LENGTH", "raw bytes of the main section (the only raw view)", Dump},
       {{nullptr, 0, "OFFSET LENGTH", 2, 2, kNoFlags}},
       "hexadecimal rows of 16 bytes",
       "dravolinctl dump 416724 4"},
      {{"close-map", "", "release this process's main view (CloseMemMap)", CloseMap},
       {{nullptr, 0, "", 0, 0, kNoFlags}},
       "released (or kept)",
       "dravolinctl close-map"},
      {{"hold", "[SECONDS]", "keep the sections alive between commands, until `release`", Hold},
       {{nullptr, 0, "[SECONDS]", 0, 1, kNoFlags}},
       "a line once the sections are held",
       "dravolinctl hold 600"},
      {{"wait-held", "", "wait until a `hold` is in place", WaitHeld},
       {{nullptr, 0, "", 0, 0, kNoFlags}},
       "nothing; exit 0 once held",
       "dravolinctl wait-held"},
      {{"release", "", "end a `hold`", Release}, {{nullptr, 0, "", 0, 0, kNoFlags}}, "nothing", "dravolinctl release"},
      {{"version", "[--json]", "the tool's and the library's versions", Version},
       {{nullptr, 0, "", 0, 0, kJ}},
       "dravolinctl, library, library_path, bits",
       "dravolinctl version --json"},
      {{"help", "[COMMAND]", "this list, or one command's forms, options, output and an example", Help},
       {{nullptr, 0, "[COMMAND]", 0, 1, kNoFlags}},
       "the usage",
       "dravolinctl help depend"},
  };
  return table;
}

// The edit distance of two short words, for "did you mean".
std::size_t Distance(const std::string& a, const std::string& b) {
  // One row of the usual distance table is enough. After round i, row[j] is the distance from the
  // first i letters of a to the first j letters of b; at the start it is j, the cost of inserting
  // j letters into an empty word.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // Holds the previous round's value at j - 1, which the loop has already overwritten in row by
    // the time it is needed.
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      // The cheapest of dropping a letter of a, inserting a letter of b, and replacing one (free
      // when they are equal). For "lst" against "list" the rows end as 1 0 1 2 3, then 2 1 1 1 2,
      // then 3 2 2 2 1, so the distance is 1.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// " (did you mean 'X'?)" for the nearest of the candidates, when one is near.
std::string Nearest(const std::string& word, const std::vector<std::string>& candidates) {
  std::string best;
  std::size_t best_distance = 3;  // at most two edits away
  for (const std::string& c : candidates) {
    const std::size_t d = Distance(word, c);
    // The strict comparison keeps the earlier candidate on a tie. With the start at 3, a word
    // three or more edits from each candidate leaves best empty, and no suggestion is made.
    if (d < best_distance) best = c, best_distance = d;
  }
  return best.empty() ? "" : " (did you mean '" + best + "'?)";
}

// Names match exactly, case included; null means there is no such command. The pointer leads into
// the static table and is not the caller's to free.
const CommandRow* FindCommand(const std::string& name) {
  for (const CommandRow& row : Table())
    if (name == row.command.name) return &row;
  return nullptr;
}

std::vector<std::string> CommandNames() {
  std::vector<std::string> names;
  for (const CommandRow& row : Table()) names.emplace_back(row.command.name);
  return names;
}

std::string UnknownCommand(const std::string& name) {
  return "unknown command '" + name + "'" + Nearest(name, CommandNames()) + " (try `dravolinctl help`)";
}

// The command and its form's arguments, without the flags.
std::string FormName(const CommandRow& row, const Form& form) {
  // A form without arguments gives the bare command name, with no trailing space.
  return form.args[0] == '\0' ? row.command.name : std::string(row.command.name) + " " + form.args;
}

std::string FormUsage(const CommandRow& row, const Form& form) {
  std::string usage = "dravolinctl " + FormName(row, form);
  // Prints the flags in the order of kFlags, whatever order the row joined them in: the form of
  // check, with kJ | kRepairFlag, becomes "dravolinctl check [--json] [--repair]".
  for (const FlagName& f : kFlags)
    if ((form.flags & f.flag) != 0) usage += std::string(" [") + f.name + "]";
  return usage;
}

// Lists all forms of the command, not just the nearest one, and hands back the exit code of Usage
// for the caller to return.
int UsageOf(const CommandRow& row, const std::string& problem) {
  std::string text = problem + "\nusage:";
  for (const Form& form : row.forms) text += "\n  " + FormUsage(row, form);
  return Usage(text);
}

// The form the arguments name: by its sub-verb, then by the number of
// arguments. A usage error names what is wrong.
const Form* MatchForm(const CommandRow& row, const Args& args, int* error) {
  // The sub-verbs are gathered along the way as candidates for the suggestion. That list is
  // complete whenever it is used, since the loop has then run through without finding a form.
  std::vector<std::string> subs;
  bool sub_seen = false;
  for (const Form& form : row.forms) {
    if (form.sub != nullptr) subs.emplace_back(form.sub);
    // A form without a sub-verb fits an empty command line, or any arguments if it takes some. So
    // "log" alone takes the first form of its row, while "log list" passes over it and goes on to
    // the form named list. For a sub-verb the size is checked before args is indexed.
    const bool sub_matches = form.sub == nullptr
                                 ? args.empty() || form.max_args > 0
                                 : static_cast<int>(args.size()) > form.sub_at && args[form.sub_at] == form.sub;
    if (!sub_matches) continue;
    // Remembers that the verb was right even if the number of arguments is not: "depend add 4242"
    // fits add but has 2 arguments where 3 are needed, and must be reported as wrong arguments,
    // not as an unknown verb.
    sub_seen = sub_seen || form.sub != nullptr;
    const int n = static_cast<int>(args.size());
    if (n >= form.min_args && n <= form.max_args) return &form;
  }
  // The first form's position speaks for the whole row, so the forms of one command must agree on
  // sub_at. A form without a sub-verb carries the number too, as the first form of log does with
  // 0.
  const int at = row.forms.front().sub_at;
  // The size check keeps args[at] in range: "list except" has one argument and its verb would
  // stand at 1, so it is reported as wrong arguments.
  if (!subs.empty() && !sub_seen && static_cast<int>(args.size()) > at) {
    *error = UsageOf(row, "unknown verb '" + args[at] + "' for '" + row.command.name + "'" + Nearest(args[at], subs));
  } else {
    *error = UsageOf(row, std::string("wrong arguments for '") + row.command.name + "'");
  }
  return nullptr;
}

// Splits a command line after the command's name into arguments and flags;
// `--` ends the flags, so that a text may begin with two dashes.
bool SplitFlags(const CommandRow& row, const std::vector<std::string>& words, Args* args,
                std::vector<std::string>* flags, int* error) {
  // Once set, later words are taken as arguments unread, including a second "--". The first "--"
  // itself is dropped.
  bool flags_end = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (!flags_end && w == "--") {
      flags_end = true;
      continue;
    }
    // Only words with two dashes and something after them are options, so "-5" or "-" goes through
    // as an ordinary argument.
    if (flags_end || w.size() < 3 || w.compare(0, 2, "--") != 0) {
      args->push_back(w);
      continue;
    }
    const bool takes_value = std::find_if(std::begin(kValueOptions), std::end(kValueOptions),
                                          [&](const char* o) { return w == o; }) != std::end(kValueOptions);
    if (takes_value) {
      // The option stays among the arguments in its original place, and its value follows as the
      // next plain word. Both therefore count towards the form's min_args and max_args.
      args->push_back(w);  // its handler reads it with its value
      continue;
    }
    const bool known =
        std::any_of(std::begin(kFlags), std::end(kFlags), [&](const FlagName& f) { return w == f.name; });
    if (!known) {
      // The suggestion draws on flags and value options alike: "--jsn" is one edit from "--json".
      std::vector<std::string> names;
      for (const FlagName& f : kFlags) names.emplace_back(f.name);
      for (const char* o : kValueOptions) names.emplace_back(o);
      *error = UsageOf(row, "unknown option '" + w + "'" + Nearest(w, names));
      return false;
    }
    // Whether the command takes this flag cannot be settled yet, because that depends on the form,
    // and the form is known only when the arguments have been gathered.
    flags->push_back(w);
  }
  return true;
}

// Runs a command line against the table.
int Dispatch(const std::vector<std::string>& words) {
  // Needs at least one word; main deals with the empty command line before coming here.
  const CommandRow* row = FindCommand(words[0]);
  if (row == nullptr) return Usage(UnknownCommand(words[0]));
  Args args;
  std::vector<std::string> flags;
  // Replaced by the result of UsageOf when SplitFlags or MatchForm fails; both set it before they
  // report failure.
  int error = kExitUsage;
  if (!SplitFlags(*row, std::vector<std::string>(words.begin() + 1, words.end()), &args, &flags, &error)) return error;
  const Form* form = MatchForm(*row, args, &error);
  if (form == nullptr) return error;
  Options options;
  for (const std::string& f : flags) {
    // The search cannot come back empty, as SplitFlags lets through only spellings found in
    // kFlags; that is why the result is used without a check against the end.
    const FlagName* flag =
        std::find_if(std::begin(kFlags), std::end(kFlags), [&](const FlagName& k) { return f == k.name; });
    // Refused before the handler runs, so nothing has been changed: "depend add 4242 7 --json"
    // stops here because the add form has kNoFlags.
    if ((form->flags & flag->flag) == 0) return UsageOf(*row, "'" + FormName(*row, *form) + "' does not take " + f);
    // Each flag can only switch its option on, so the order of flags does not matter and a
    // repeated one changes nothing.
    options.json = options.json || flag->flag == kJsonFlag;
    options.repair = options.repair || flag->flag == kRepairFlag;
    options.confirm = options.confirm || flag->flag == kConfirmFlag;
  }
  // By now the number of arguments and the flags fit a form. What the arguments mean is left to
  // the handler, which also checks what a range of counts cannot express, such as the missing
  // fourth word in "log del".
  return row->command.run(args, options);
}

// With one argument it describes that command from its row, and an unknown name is a usage error.
// Otherwise it lists the whole table. Both texts come from the rows that Dispatch checks against,
// so help and behaviour stay in step.
int Help(const Args& a, const Options&) {
  if (a.size() == 1) {
    const CommandRow* row = FindCommand(a[0]);
    if (row == nullptr) return Usage(UnknownCommand(a[0]));
    std::printf("%s: %s\n\nusage:\n", row->command.name, row->command.help);
    for (const Form& form : row->forms) std::printf("  %s\n", FormUsage(*row, form).c_str());
    std::printf("\noutput: %s\nexample: %s\n", row->output, row->example);
    return kExitOk;
  }
  std::printf("usage: dravolinctl COMMAND [ARGS] [--json]\n\n");
  for (const CommandRow& row : Table())
    std::printf("  %-12s %-36s %s\n", row.command.name, row.command.usage, row.command.help);
  std::printf(
      "\n`dravolinctl help COMMAND` shows a command's forms, options, output and an example. Exit codes: 0 the\n"
      "library answered success (a test: listed), 1 it answered failure (a test: not listed), 2 the command\n"
      "line was wrong. Without a `hold` (or another process holding the sections), the state ends with each\n"
      "command.\n");
  return kExitOk;
}

}  // namespace

// Copies the command part of each row once, keeping the table's order, on which main relies for
// finding help at the end.
const std::vector<Command>& AllCommands() {
  static const std::vector<Command> commands = [] {
    std::vector<Command> all;
    for (const CommandRow& row : Table()) all.push_back(row.command);
    return all;
  }();
  return commands;
}

}  // namespace ctl

int main(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  int code = ctl::kExitOk;
  if (words.empty() || words[0] == "--help" || words[0] == "-h") {
    ctl::Args topic;
    // "--help depend" asks for one command's help; without a second word topic stays empty and the
    // full list is printed.
    if (words.size() > 1) topic.push_back(words[1]);
    code = ctl::AllCommands().back().run(topic, ctl::Options{});
  } else if (words[0] == "--version") {
    // Rewritten to the command's name and dispatched like any other, so "--version --json" works
    // and a stray argument is refused as usual.
    words[0] = "version";
    code = ctl::Dispatch(words);
  } else if (words.size() == 2 && (words[1] == "--help" || words[1] == "-h")) {
    // Caught before Dispatch, where SplitFlags would reject "--help" as an unknown option. This
    // holds for exactly two words, such as "depend --help".
    code = ctl::AllCommands().back().run({words[0]}, ctl::Options{});
  } else {
    code = ctl::Dispatch(words);
  }
  // The branches above set code instead of returning, so that each of them passes through this
  // call before the exit code is given back.
  ctl::FlushOrEnd();
  return code;
}
