// Protected processes and the dependent-window table.
#include <windows.h>

#include <string>

#include "commands.h"
#include "common/untrusted_fields.h"
#include "dravolin/dravolin.h"
#include "library.h"
#include "platform/window_handle.h"
#include "protect/protected_processes.h"

namespace ctl {

void ShowProtected(Report& r) {
  r.BeginObject("protected_processes");
  const MainSegment* main = Q_GetShareData();
  if (main == nullptr) {
    r.Null("stored_protect_count");
    r.EndObject();
    return;
  }
  r.Field("stored_protect_count", dravolin::Load(main->ProtectCount));  // as the last count stored it
  ShowProcessTable(r, main->ProtectPids, main->DependKeyRows);
  r.EndObject();
}

void ShowProcessTable(Report& r, const std::uint32_t (&pids)[DRAVOLIN_PID_SLOTS], const KeyRow* keys) {
  r.BeginArray("processes");
  for (int slot = 0; slot < DRAVOLIN_PID_SLOTS; ++slot) {
    const uint32_t pid = dravolin::Load(pids[slot]);
    if (pid == 0) continue;
    r.BeginObject(nullptr);
    r.Field("slot", slot);
    r.Field("pid", pid);
    r.Flag("alive", Lib().Alive(pid));
    if (keys != nullptr) {
      r.BeginArray("keys");
      for (const int32_t& key : keys[slot])
        if (dravolin::Load(key) != 0) r.Value(dravolin::Load(key));
      r.EndArray();
    }
    r.EndObject();
  }
  r.EndArray();
}

void ShowWindows(Report& r) {
  r.BeginObject("windows");
  const MainSegment* main = Q_GetShareData();
  if (main == nullptr) {
    r.Null("count");
    r.EndObject();
    return;
  }
  // The count is shown as stored; the loop over the entries uses a clamped one, so the two can
  // differ.
  r.Field("count", dravolin::Load(main->DependWindowCount));
  r.Field("cursor", dravolin::Load(main->DependWindowCursor));
  ShowWindowEntries(r, main);
  r.EndObject();
}

const char* KindName(int32_t kind) {
  switch (kind) {
    case DRAVOLIN_WINDOW_KIND_FREE:
      return "free";
    case DRAVOLIN_WINDOW_KIND_BY_HANDLE:
      return "by handle (AddDependHwnd)";
    case DRAVOLIN_WINDOW_KIND_MAIN_WINDOW:
      return "main window (recorded when the process registered)";
    default:
      return "unknown kind";
  }
}

// The array is called "entries" for the full table, the name PutMain looks for, and "windows" when
// filtered by process. As 0 means every entry, process id 0 cannot be filtered for.
void ShowWindowEntries(Report& r, const MainSegment* main, std::uint32_t pid) {
  r.BeginArray(pid == kEveryEntry ? "entries" : "windows");
  // A null main counts as an empty table, so the array is still opened and closed.
  const int count = main != nullptr ? dravolin::ClampedCount(main->DependWindowCount, DRAVOLIN_WINDOW_ENTRIES) : 0;
  for (int i = 0; i < count; ++i) {
    const DependWindowEntry& e = main->DependWindowEntries[i];
    // Kind, owner and window are each loaded once, so the filter, the printed numbers and the
    // state agree even if another process changes the entry meanwhile.
    const int32_t kind = dravolin::Load(e.Kind);
    const uint32_t owner = dravolin::Load(e.ProcessId);
    if (pid != kEveryEntry && (kind == DRAVOLIN_WINDOW_KIND_FREE || owner != pid)) continue;
    const uint32_t window = dravolin::Load(e.Window);
    r.BeginObject(nullptr);
    r.Field("slot", i);
    r.Field("kind", kind);
    r.Field("kind_name", KindName(kind));
    r.Field("pid", owner);
    r.Field("window", Hex32(window));
    // The kind decides first: the window of a free entry is not looked up.
    r.Field("state", kind == DRAVOLIN_WINDOW_KIND_FREE     ? "free"
                     : Lib().os().windows.IsWindow(window) ? "live"
                                                           : "stale");
    r.EndObject();
  }
  r.EndArray();
}

namespace {

// A count or flag of the library, as a one-field document.
int ShowValue(const JsonValues& v, const char* key, int32_t value) {
  Report r(v.json);
  r.Field(key, value);
  return kExitOk;
}

}  // namespace

int SweepDepend(const JsonValues& v) { return ShowValue(v, "protect_flag", Q_SetProtectFlag()); }
int CountDepend(const JsonValues& v) { return ShowValue(v, "protect_count", Q_GetProtectCount()); }
int FlagDepend(const JsonValues& v) { return ShowValue(v, "protect_flag", Q_GetProtectFlag()); }

int AddDependCommand(const PidKeyValues& v) {
  const uint32_t pid = v.pid;
  const int32_t key = v.key;
  const SectionWrite write(dravolin::kMainSection);
  const int32_t result = AddDepend(pid, key);
  if (result != DRAVOLIN_OK) return Failed("AddDepend", result, DravolinResultText(result));
  Out("registered " + std::to_string(pid) + " with key " + std::to_string(dravolin::StoredKey(key)) + "\n");
  write.Done();
  return kExitOk;
}

// The library's own operation, which says which of the export's two
// meanings of 1 it was.
int DelDependCommand(const PidKeyValues& v) {
  const uint32_t pid = v.pid;
  const SectionWrite write(dravolin::kMainSection);
  switch (dravolin::DelDepend(Lib().state(), pid, v.key)) {
    case dravolin::Removal::kNotRegistered:
      Out(std::to_string(pid) + " is not registered (its windows were removed)\n");
      write.Done();
      return kExitOk;
    case dravolin::Removal::kStillRegistered:
      Out(std::to_string(pid) + " stays registered: other keys remain\n");
      write.Done();
      return kExitOk;
    case dravolin::Removal::kFailed:
      break;
  }
  return Failed("DelDepend", DRAVOLIN_FAILED, DravolinResultText(DRAVOLIN_FAILED));
}

int AddHwnd(const WindowValues& v) {
  const SectionWrite write(dravolin::kMainSection);
  const int32_t result = AddDependHwnd(v.window);
  if (result != DRAVOLIN_OK) return Failed("AddDependHwnd", result, DravolinResultText(result));
  Out("recorded " + Hex32(static_cast<uint32_t>(reinterpret_cast<std::uintptr_t>(v.window))) + "\n");
  write.Done();
  return kExitOk;
}

int DelHwnd(const WindowValues& v) {
  const SectionWrite write(dravolin::kMainSection);
  Q_GetShareData();  // DelDependHwnd works only on a view this process holds
  const int32_t result = DelDependHwnd(v.window);
  if (result != DRAVOLIN_OK) return Failed("DelDependHwnd", result, DravolinResultText(result));
  Out("removed " + Hex32(static_cast<uint32_t>(reinterpret_cast<std::uintptr_t>(v.window))) + "\n");
  write.Done();
  return kExitOk;
}

}  // namespace ctl
