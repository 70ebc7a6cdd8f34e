// Protected processes and the dependent-window table.
#include <windows.h>

#include <string>

#include "commands.h"
#include "dravolin/dravolin.h"
#include "library.h"
#include "platform/window_handle.h"
#include "protect/protected_processes.h"
#include "common/untrusted_fields.h"

namespace ctl {

void ShowProtected(Report& r) {
  r.BeginObject("protected_processes");
  const MainSegment* main = Q_GetShareData();
  if (main == nullptr) {
    r.Null("protect_count");
    r.EndObject();
    return;
  }
  r.Field("protect_count", dravolin::Load(main->ProtectCount));
  r.BeginArray("processes");
  for (int slot = 0; slot < DRAVOLIN_PID_SLOTS; ++slot) {
    const uint32_t pid = dravolin::Load(main->ProtectPids[slot]);
    if (pid == 0) continue;
    r.BeginObject(nullptr);
    r.Field("slot", slot);
    r.Field("pid", pid);
    r.Flag("alive", Lib().Alive(pid));
    r.BeginArray("keys");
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
  r.Field("count", dravolin::Load(main->DependWindowCount));
  r.Field("cursor", dravolin::Load(main->DependWindowCursor));
  r.BeginArray("entries");
  const int count = dravolin::ClampedCount(main->DependWindowCount, DRAVOLIN_WINDOW_ENTRIES);
  for (int i = 0; i < count; ++i) {
    const DependWindowEntry& e = main->DependWindowEntries[i];
    const int32_t kind = dravolin::Load(e.Kind);
    const uint32_t window = dravolin::Load(e.Window);
    const bool exists = Lib().os().windows.IsWindow(window);
    r.BeginObject(nullptr);
    r.Field("slot", i);
    r.Field("kind", kind);
    r.Field("pid", dravolin::Load(e.ProcessId));
    r.Field("window", Hex32(window));
    r.Field("state", kind == DRAVOLIN_WINDOW_KIND_FREE ? "free" : exists ? "live" : "stale");
    r.EndObject();
  }
  r.EndArray();
  r.EndObject();
}

int Depend(const Args& a, const Options& o) {
  const char* usage = "usage: depend show | depend add|del PID KEY | depend sweep | depend count | depend flag";
  if (a.size() == 1) {
    Report r(o.json);
    if (a[0] == "show") {
      ShowProtected(r);
    } else if (a[0] == "sweep") {
      r.Field("protect_flag", Q_SetProtectFlag());
    } else if (a[0] == "count") {
      r.Field("protect_count", Q_GetProtectCount());
    } else if (a[0] == "flag") {
      r.Field("protect_flag", Q_GetProtectFlag());
    } else {
      return Usage(usage);
    }
    return kExitOk;
  }
  if (a.size() != 3 || (a[0] != "add" && a[0] != "del")) return Usage(usage);
  uint32_t pid = 0;
  int32_t key = 0;
  if (!NeedUint32(a[1], "process id", &pid) || !NeedInt32(a[2], "key", &key)) return kExitUsage;
  NoteIfStateEndsHere();
  if (a[0] == "add") {
    const int32_t result = AddDepend(pid, key);
    if (result != DRAVOLIN_OK) return Failed("AddDepend", result, DravolinResultText(result));
    std::printf("registered %u with key %d\n", pid, static_cast<int>(key == 0 ? 1 : key));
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
  if (result == DRAVOLIN_OK)
    return std::printf("%s %s\n", a[0] == "add" ? "recorded" : "removed", a[1].c_str()), kExitOk;
  if (result == DRAVOLIN_WINDOW_TABLE_FULL) return Failed("AddDependHwnd", result, DravolinResultText(result));
  return Failed("hwnd " + a[0], result, DravolinResultText(result));
}

}  // namespace ctl
