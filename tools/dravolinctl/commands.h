// The commands of dravolinctl, one family per file: each form's function,
// and the parts of the shared state each family shows in `status`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli.h"
#include "command_table.h"
#include "dravolin/layout.h"
#include "lists/name_lists.h"
#include "sections/section_traits.h"

namespace ctl {

// The values of the forms, each bound by its row in the command table to
// the words and options of the forms that take it.
struct JsonValues {
  bool json = false;
};
struct NoValues {};
struct SettingValues {
  std::string name;
  bool json = false;
};
struct SetSettingValues {
  std::string name, value;
};
struct TextValues {
  std::string text;
  bool json = false;
};
struct ListValues {
  std::string list;
  bool json = false;
};
struct ListTextValues {
  std::string list, text;
  bool json = false;
};
struct PidKeyValues {
  std::uint32_t pid = 0;
  std::int32_t key = 0;
};
struct PidValues {
  std::uint32_t pid = 0;
};
struct WindowValues {
  void* window = nullptr;
};
struct ModeValues {
  std::int32_t mode = 0;
  bool json = false;
};
struct CodeValues {
  std::int32_t code = 0;
  bool json = false;
};
struct PolicySetValues {
  std::int32_t code = 0;
  std::string value;
};
struct OptionSetValues {
  std::int32_t code = 0, value = 0;
  bool confirm = false;
};
struct PathValues {
  std::string path;
};
struct LogAddValues {
  std::int32_t pid = 0, key = 0;
  std::string name, code;
  std::optional<std::string> text;
};
struct LogDelValues {
  std::int32_t pid = 0, key = 0;
};
struct LogDelKeyValues {
  std::int32_t pid = 0, key = 0;
  std::string name, code;
};
struct ExplainValues {
  std::string subject;
  std::optional<std::string> document;
  bool json = false;
};
struct EventsValues {
  std::optional<std::uint32_t> interval_ms, seconds;
  bool json = false;
};
struct DiffValues {
  std::string from;
  std::optional<std::string> to;
  bool json = false;
};
struct CheckValues {
  bool repair = false, json = false;
};
struct DumpValues {
  std::uint32_t offset = 0, length = 0;
};
struct HoldValues {
  std::optional<std::uint32_t> seconds;
};
struct HelpValues {
  std::optional<std::string> command;
};

// settings.cpp
int GetSetting(const SettingValues& v);
int SetSetting(const SetSettingValues& v);
int ShowOwnerNames(const JsonValues& v);
int TestOwner(const TextValues& v);
// lists.cpp
int ShowListCommand(const ListValues& v);
int TestList(const ListTextValues& v);
int InsertList(const ListTextValues& v);
int EraseList(const ListTextValues& v);
// depend.cpp
int AddDependCommand(const PidKeyValues& v);
int DelDependCommand(const PidKeyValues& v);
int SweepDepend(const JsonValues& v);
int CountDepend(const JsonValues& v);
int FlagDepend(const JsonValues& v);
int AddHwnd(const WindowValues& v);
int DelHwnd(const WindowValues& v);
// qmv.cpp
int AddQmv(const PidValues& v);
int DelQmv(const PidValues& v);
int FlagQmv(const ModeValues& v);
int GetPolicy(const CodeValues& v);
int SetPolicy(const PolicySetValues& v);
int ShowConfigPath(const JsonValues& v);
int SetConfigPath(const PathValues& v);
// log.cpp
int AddLog(const LogAddValues& v);
int DelLog(const LogDelValues& v);
int DelLogKey(const LogDelKeyValues& v);
// options.cpp
int GetOption(const CodeValues& v);
int SetOption(const OptionSetValues& v);
// sections.cpp
int Status(const JsonValues& v);
int Sections(const JsonValues& v);
int Check(const CheckValues& v);
int Dump(const DumpValues& v);
int CloseMap(const NoValues& v);
int Hold(const HoldValues& v);
int WaitHeld(const NoValues& v);
int Release(const NoValues& v);
int Version(const JsonValues& v);
// explain.cpp
int Explain(const ExplainValues& v);
// events.cpp
int Events(const EventsValues& v);
int Diff(const DiffValues& v);
// command_table.cpp
int Help(const HelpValues& v);

// The parts of `status`, each also shown by its family alone.
void ShowSettings(Report& r);
void ShowOwners(Report& r);
void ShowLists(Report& r);
void ShowQmv(Report& r);
void ShowLog(Report& r);
void ShowProtected(Report& r);
void ShowWindows(Report& r);
// The array `processes` of a process table: each slot that holds a pid,
// the pid, whether it runs, and its keys when the table has key rows.
using KeyRow = std::int32_t[DRAVOLIN_KEYS_PER_PID];
void ShowProcessTable(Report& r, const std::uint32_t (&pids)[DRAVOLIN_PID_SLOTS], const KeyRow* keys = nullptr);
// The array `windows` of dependent-window entries: every entry below the
// count, or only the in-use entries recorded under `pid` when one is given.
constexpr std::uint32_t kEveryEntry = 0;
void ShowWindowEntries(Report& r, const MainSegment* main, std::uint32_t pid = kEveryEntry);
// A window entry's kind in words.
const char* KindName(int32_t kind);
// The entries of a list now, its erased ones not among them.
int ListEntryCount(dravolin::NameList list);
// The manager's verdict in a few words, for the summary.
std::string ManagerSummary();
// Everything `status` shows, and the same as a JSON document.
void ShowStatus(Report& r);
std::string StatusJson();
void ShowSummary(Report& r);
void ShowOptions(Report& r);
void ShowManager(Report& r);
void ShowSections(Report& r);
void ShowPolicies(Report& r);

// The command that shows one of those parts alone, as `status` shows it.
template <void (*Show)(Report&)>
int ShowPart(const JsonValues& v) {
  Report r(v.json);
  Show(r);
  return kExitOk;
}

// One name slot as an element of an array: its index and its text, read
// within the slot.
void ShowNameSlot(Report& r, int slot, const NameSlot& entry);

// A write to a section. Made before this process touches the section, it
// finds out whether another process holds it; after a write that
// succeeded, Done() says, on stderr, that the value ends with this command
// when none does, and names `hold` as the way to keep it.
class SectionWrite {
 public:
  explicit SectionWrite(dravolin::SectionIndex section);
  void Done() const;

 private:
  dravolin::SectionIndex section_;
  bool others_hold_;
};

}  // namespace ctl
