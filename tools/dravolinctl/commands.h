// The commands of dravolinctl, one family per file, and the parts of the
// shared state each family shows in `status`.
#pragma once

#include <cstdint>
#include <string>

#include "cli.h"
#include "dravolin/layout.h"

namespace ctl {

struct Options {
  bool json = false;     // --json: machine-readable output
  bool confirm = false;  // --confirm: for the destructive option 1003
  bool repair = false;   // --repair: for check
};

struct Command {
  const char* name;
  const char* usage;
  const char* help;
  int (*run)(const Args& args, const Options& options);
};

// Every command, in the order `help` lists them.
const std::vector<Command>& AllCommands();

// The families.
int Set(const Args& a, const Options& o);
int Get(const Args& a, const Options& o);
int Owner(const Args& a, const Options& o);
int List(const Args& a, const Options& o);
int Policy(const Args& a, const Options& o);
int ConfigPath(const Args& a, const Options& o);
int Qmv(const Args& a, const Options& o);
int Log(const Args& a, const Options& o);
int Depend(const Args& a, const Options& o);
int Hwnd(const Args& a, const Options& o);
int Option(const Args& a, const Options& o);
int Manager(const Args& a, const Options& o);
int Status(const Args& a, const Options& o);
int Sections(const Args& a, const Options& o);
int Check(const Args& a, const Options& o);
int Dump(const Args& a, const Options& o);
int CloseMap(const Args& a, const Options& o);
int Hold(const Args& a, const Options& o);
int WaitHeld(const Args& a, const Options& o);
int Release(const Args& a, const Options& o);
int Version(const Args& a, const Options& o);
int Explain(const Args& a, const Options& o);
int Events(const Args& a, const Options& o);
int Diff(const Args& a, const Options& o);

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
// The entries of a list (except inject clipboard qmv-process qmv-document).
int ListEntryCount(const std::string& name);
// The manager's verdict in a few words, for the summary.
std::string ManagerSummary();
// Everything `status` shows, and the same as a JSON document.
void ShowStatus(Report& r);
std::string StatusJson();
// The opening lines of `status`, as `systemctl status` has them.
void ShowSummary(Report& r);
void ShowOptions(Report& r);
void ShowManager(Report& r);
void ShowSections(Report& r);

// One name slot as an element of an array: its index and its text, read
// within the slot.
void ShowNameSlot(Report& r, int slot, const NameSlot& entry);

// Before a command that writes: when no other process holds the sections,
// says that the state ends with this process and points to `hold`.
void NoteIfStateEndsHere();

}  // namespace ctl
