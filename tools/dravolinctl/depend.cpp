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

// Gives the object even when there is no view of the main section, with a null count and no
// processes array, so a reader of the JSON still finds the key. The names written here are read
// back by PutMain for diff, so renaming one means changing both.
void ShowProtected(Report& r) {
  r.BeginObject("protected_processes");
  const MainSegment* main = Q_GetShareData();
  if (main == nullptr) {
    r.Null("stored_protect_count");
    r.EndObject();
    return;
  }
  r.Field("stored_protect_count", dravolin::Load(main->ProtectCount));  // as the last count stored it
  r.BeginArray("processes");
  for (int slot = 0; slot < DRAVOLIN_PID_SLOTS; ++slot) {
    const uint32_t pid = dravolin::Load(main->ProtectPids[slot]);
    // Zero marks a free slot. Used slots may have gaps between them, which is why each element
    // carries its slot number.
    if (pid == 0) continue;
    r.BeginObject(nullptr);
    r.Field("slot", slot);
    r.Field("pid", pid);
    r.Flag("alive", Lib().Alive(pid));
    r.BeginArray("keys");
    // Empty cells are left out, so the position of a key within its row is not part of the report.
    for (const int32_t& key : main->DependKeyRows[slot])
      if (dravolin::Load(key) != 0) r.Value(dravolin::Load(key));
    r.EndArray();
    r.EndObject();
  }
  r.EndArray();
  r.EndObject();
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

constexpr const char* kDependUsage =
    "usage: depend show | depend add|del PID KEY | depend sweep | depend count | depend flag";

// The one-word forms: a look, or one of the counting exports.
int DependQuery(const std::string& verb, const Options& o) {
  // Pairs each verb with the report key and the export that answers it. sweep and flag share the
  // key protect_flag but call different exports. The number goes into the report and does not
  // affect the exit code, which is 0 for each of them.
  struct Query {
    const char* verb;
    const char* key;
    int32_t (*call)();
  };
  static const Query kQueries[] = {
      {"sweep", "protect_flag", Q_SetProtectFlag},
      {"count", "protect_count", Q_GetProtectCount},
      {"flag", "protect_flag", Q_GetProtectFlag},
  };
  if (verb == "show") {
    Report r(o.json);
    ShowProtected(r);
    return kExitOk;
  }
  for (const Query& q : kQueries) {
    if (verb != q.verb) continue;
    Report r(o.json);
    r.Field(q.key, q.call());
    return kExitOk;
  }
  return Usage(kDependUsage);
}

}  // namespace

int Depend(const Args& a, const Options& o) {
  const char* usage = kDependUsage;
  if (a.size() == 1) return DependQuery(a[0], o);
  if (a.size() != 3 || (a[0] != "add" && a[0] != "del")) return Usage(usage);
  uint32_t pid = 0;
  int32_t key = 0;
  // The || stops at the first bad value, so only one complaint is printed.
  if (!NeedUint32(a[1], "process id", &pid) || !NeedInt32(a[2], "key", &key)) return kExitUsage;
  // Comes after all parsing, so a wrong command line gets its usage error alone.
  NoteIfStateEndsHere();
  if (a[0] == "add") {
    const int32_t result = AddDepend(pid, key);
    if (result != DRAVOLIN_OK) return Failed("AddDepend", result, DravolinResultText(result));
    // Shows the key as StoredKey gives it, which need not be the number typed.
    std::printf("registered %u with key %d\n", pid, static_cast<int>(dravolin::StoredKey(key)));
    return kExitOk;
  }
  // The library's own operation, which says which of the export's two
  // meanings of 1 it was.
  switch (dravolin::DelDepend(Lib().state(), pid, key)) {
    case dravolin::Removal::kNotRegistered:
      std::printf("%u is not registered (its windows were removed)\n", pid);
      return kExitOk;
    case dravolin::Removal::kStillRegistered:
      std::printf("%u stays registered: other keys remain\n", pid);
      return kExitOk;
    // Leaves the switch for the failure line below. Both other answers count as success, and their
    // text tells the user whether the process is still registered.
    case dravolin::Removal::kFailed:
      break;
  }
  return Failed("DelDepend", DRAVOLIN_FAILED, DravolinResultText(DRAVOLIN_FAILED));
}

int Hwnd(const Args& a, const Options& o) {
  if (a.size() == 1 && a[0] == "show") {
    Report r(o.json);
    ShowWindows(r);
    return kExitOk;
  }
  if (a.size() != 2 || (a[0] != "add" && a[0] != "del")) return Usage("usage: hwnd show | hwnd add|del HANDLE");
  std::uintptr_t handle = 0;
  // A handle is parsed at pointer width, where a 32-bit parser would refuse larger values.
  if (!ParsePointer(a[1], &handle)) return Usage("'" + a[1] + "' is not a window handle (decimal or 0x-hexadecimal)");
  void* window = reinterpret_cast<void*>(handle);
  NoteIfStateEndsHere();
  int32_t result = 0;
  if (a[0] == "add") {
    result = AddDependHwnd(window);
  } else {
    Q_GetShareData();  // DelDependHwnd works only on a view this process holds
    result = DelDependHwnd(window);
  }
  // The comma expression prints first and then yields kExitOk; the handle is echoed as it was
  // typed.
  if (result == DRAVOLIN_OK)
    return std::printf("%s %s\n", a[0] == "add" ? "recorded" : "removed", a[1].c_str()), kExitOk;
  if (result == DRAVOLIN_WINDOW_TABLE_FULL) return Failed("AddDependHwnd", result, DravolinResultText(result));
  return Failed("hwnd " + a[0], result, DravolinResultText(result));
}

}  // namespace ctl
