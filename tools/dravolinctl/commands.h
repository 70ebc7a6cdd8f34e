// The commands of dravolinctl, one family per file: each form's function,
// and the parts of the shared state each family shows in `status`.
#pragma once

#include <cstdint>
#include <string>

#include "cli.h"
#include "command_table.h"
#include "dravolin/layout.h"
#include "lists/name_lists.h"
#include "sections/section_traits.h"

namespace ctl {

// settings.cpp
int GetSetting(const Invocation& in);
int SetSetting(const Invocation& in);
int ShowOwnerNames(const Invocation& in);
int TestOwner(const Invocation& in);
const std::vector<std::string>& SettingNames();
// lists.cpp
int ShowListCommand(const Invocation& in);
int TestList(const Invocation& in);
int InsertList(const Invocation& in);
int EraseList(const Invocation& in);
std::vector<std::string> ListNames();
// depend.cpp
int AddDependCommand(const Invocation& in);
int DelDependCommand(const Invocation& in);
int SweepDepend(const Invocation& in);
int CountDepend(const Invocation& in);
int FlagDepend(const Invocation& in);
int AddHwnd(const Invocation& in);
int DelHwnd(const Invocation& in);
// qmv.cpp
int AddQmv(const Invocation& in);
int DelQmv(const Invocation& in);
int FlagQmv(const Invocation& in);
int GetPolicy(const Invocation& in);
int SetPolicy(const Invocation& in);
int ShowConfigPath(const Invocation& in);
int SetConfigPath(const Invocation& in);
// log.cpp
int AddLog(const Invocation& in);
int DelLog(const Invocation& in);
// options.cpp
int GetOption(const Invocation& in);
int SetOption(const Invocation& in);
// sections.cpp
int Status(const Invocation& in);
int Sections(const Invocation& in);
int Check(const Invocation& in);
int Dump(const Invocation& in);
int CloseMap(const Invocation& in);
int Hold(const Invocation& in);
int WaitHeld(const Invocation& in);
int Release(const Invocation& in);
int Version(const Invocation& in);
// explain.cpp
int Explain(const Invocation& in);
// events.cpp
int Events(const Invocation& in);
int Diff(const Invocation& in);
// command_table.cpp
int Help(const Invocation& in);

// The parts of `status`, each also shown by its family alone.
void ShowSettings(Report& r);
void ShowOwners(Report& r);
void ShowLists(Report& r);
void ShowQmv(Report& r);
void ShowLog(Report& r);
void ShowProtected(Report& r);
void ShowWindows(Report& r);
// The array `windows` of dependent-window entries: every entry below the
// count, or only the in-use entries recorded under `pid` when one is given.
constexpr std::uint32_t kEveryEntry = 0;
void ShowWindowEntries(Report& r, const MainSegment* main, std::uint32_t pid = kEveryEntry);
// A window entry's kind in words.
const char* KindName(int32_t kind);
// The entries of a list now.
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
int ShowPart(const Invocation& in) {
  Report r(in.json);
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
