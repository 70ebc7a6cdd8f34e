// The sections as a whole: status, existence and locks, the invariant
// check, the raw dump, releasing the main view, and holding the sections.
#include <windows.h>

#include <cstdlib>
#include <string>

#include "commands.h"
#include "common/untrusted_fields.h"
#include "document/qmv_processes.h"
#include "dravolin/dravolin.h"
#include "exports/attach_all.h"
#include "library.h"
#include "platform/win32/win32_handles.h"
#include "sections/integrity.h"
#include "sections/section_writer.h"

namespace ctl {
namespace {

using dravolin::SectionIndex;

// hold and release meet through these events, so that a scenario can keep
// the sections alive between separate runs of the tool.
constexpr const char* kReleaseEvent = "dravolinctl.hold.release";
// Set while a hold is in force. Hold sets it after attaching and resets it when it ends; WaitHeld
// waits for it.
constexpr const char* kHeldEvent = "dravolinctl.hold.ready";

// The exports the attachment calls, as the import library binds them.
struct BoundExports {
  // Each member is the address of an export under the export's own name. The type comes from the
  // declaration, so a changed signature is picked up without an edit here.
  decltype(&::Q_GetShareData) Q_GetShareData = &::Q_GetShareData;
  decltype(&::IsInjectExceptProcess) IsInjectExceptProcess = &::IsInjectExceptProcess;
  decltype(&::QMVIsDocumentName) QMVIsDocumentName = &::QMVIsDocumentName;
  decltype(&::GetQAdminLog) GetQAdminLog = &::GetQAdminLog;
};

void AttachAll() { dravolin::AttachAllSections(BoundExports{}); }

// Carries the report through the void pointer of the finding callback.
struct CheckContext {
  Report* report;
};

// Called once for each finding. The context must be a CheckContext; it lives on the stack of
// InspectOne, so it is valid only during that call.
void ReportFinding(const dravolin::Finding& f, void* context) {
  Report& r = *static_cast<CheckContext*>(context)->report;
  r.BeginObject(nullptr);
  r.Field("section", f.section);
  r.Field("rule", f.rule);
  r.Field("index", f.index);
  r.EndObject();
}

// Inspects one section in the tool's own view; a repair holds its writer lock.
template <typename Layout>
int InspectOne(bool repair, Report& r) {
  dravolin::LibraryState& state = Lib().state();
  CheckContext context{&r};
  if (!repair) {
    const Layout* view = state.Attach<Layout>();
    // No view counts as no findings. Only a repair can return -1.
    return view == nullptr ? 0 : dravolin::InspectSection(*view, ReportFinding, &context);
  }
  dravolin::SectionWriter<Layout> writer(state);
  // A negative result is kept apart from the count of findings: it tells Check that the writer
  // lock was not obtained and nothing was mended here.
  if (!writer) return -1;
  // The result is computed while writer is still alive, so the whole repair runs under the lock.
  return dravolin::MendSection(*writer, ReportFinding, &context);
}

}  // namespace

SectionWrite::SectionWrite(SectionIndex section)
    : section_(section), others_hold_(section < dravolin::kSectionCount && Lib().SectionExists(section)) {}

void SectionWrite::Done() const {
  if (others_hold_ || section_ >= dravolin::kSectionCount) return;
  Err(std::string("dravolinctl: note: no other process holds the ") + dravolin::kSectionTable[section_].key +
      " section, so what this command wrote ends with it; run `dravolinctl hold` in another window to keep "
      "it between commands\n");
}

void ShowSections(Report& r) {
  r.BeginObject("sections");
  // The lambda gets an object whose type carries the section's key and index; only the type is
  // used.
  dravolin::ForEachSection([&](auto section) {
    using Traits = decltype(section);
    r.BeginObject(Traits::kKey);
    r.Flag("exists", Lib().SectionExists(Traits::kIndex));
    r.Field("writer_lock", Lib().WriterLockState(Traits::kIndex));
    r.EndObject();
  });
  r.EndObject();
}

namespace {

// The parts of the summary, each a few words.
std::string HeldLocks() {
  std::string locks;
  dravolin::ForEachSection([&](auto section) {
    using Traits = decltype(section);
    const std::string state = Lib().WriterLockState(Traits::kIndex);
    if (state != "free" && state != "none")
      locks += std::string(locks.empty() ? "" : ", ") + Traits::kKey + " " + state;
  });
  return locks.empty() ? "all free" : locks;
}

std::string ProtectedProcesses(const MainSegment* main) {
  int registered = 0, alive = 0;
  for (int slot = 0; main != nullptr && slot < DRAVOLIN_PID_SLOTS; ++slot) {
    const uint32_t pid = dravolin::Load(main->ProtectPids[slot]);
    registered += pid != 0 ? 1 : 0;
    alive += pid != 0 && Lib().Alive(pid) ? 1 : 0;
  }
  return std::to_string(registered) + " registered, " + std::to_string(alive) + " alive";
}

int WindowsRecorded(const MainSegment* main) {
  const int count = main != nullptr ? dravolin::ClampedCount(main->DependWindowCount, DRAVOLIN_WINDOW_ENTRIES) : 0;
  int windows = 0;
  for (int i = 0; i < count; ++i)
    windows += dravolin::Load(main->DependWindowEntries[i].Kind) != DRAVOLIN_WINDOW_KIND_FREE ? 1 : 0;
  return windows;
}

std::string ListsInUse() {
  std::string lists;
  for (const dravolin::NameListInfo& list : dravolin::kNameLists) {
    const int n = ListEntryCount(list.list);
    if (n > 0) lists += std::string(lists.empty() ? "" : ", ") + list.key + " " + std::to_string(n);
  }
  return lists.empty() ? "none" : lists;
}

}  // namespace

void ShowSummary(Report& r) {
  const std::string locks = HeldLocks();  // first, before this process takes a lock
  const MainSegment* main = Q_GetShareData();
  const dravolin::QmvProtectDecision document = dravolin::DecideQmvProtectFlag(Lib().state(), 0);
  r.BeginObject("summary");
  r.Field("protected_processes", ProtectedProcesses(main));
  r.Field("windows_recorded", WindowsRecorded(main));
  r.Field("lists_in_use", ListsInUse());
  r.Field("document_protection", document.flag != 0 ? "on" : "off");
  r.Field("writer_locks", locks);
  r.Field("manager", ManagerSummary());
  r.EndObject();
}

// The inner block ends the Report before json is returned, so whatever its destructor still writes
// is in the string.
std::string StatusJson() {
  std::string json;
  {
    Report r(&json);
    ShowStatus(r);
  }
  return json;
}

int Status(const JsonValues& v) {
  Report r(v.json);
  ShowStatus(r);
  return kExitOk;
}

namespace {

// Now, in UTC, as ISO 8601.
std::string UtcNow() {
  SYSTEMTIME t;
  GetSystemTime(&t);
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02uZ", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                t.wSecond);
  return text;
}

}  // namespace

void ShowStatus(Report& r) {
  ShowSummary(r);              // first, before anything attaches: which sections others hold
  r.Field("taken", UtcNow());  // so that a saved status says when it was taken
  r.Field("version", DRAVOLIN_VERSION_STRING);
  r.Field("library_version", Lib().DllVersion());
  ShowSections(r);
  ShowSettings(r);
  ShowOwners(r);
  ShowLists(r);
  ShowProtected(r);
  ShowWindows(r);
  ShowQmv(r);
  ShowOptions(r);
  ShowLog(r);
}

int Sections(const JsonValues& v) {
  Report r(v.json);
  ShowSections(r);
  return kExitOk;
}

int Check(const CheckValues& v) {
  const bool repair = v.repair;
  AttachAll();
  int broken = 0;
  bool locked_out = false;
  {
    Report r(v.json);
    r.BeginArray("findings");
    dravolin::ForEachSection([&](auto section) {
      const int n = InspectOne<typename decltype(section)::Layout>(repair, r);
      if (n < 0) locked_out = true;
      if (n > 0) broken += n;
    });
    r.EndArray();
    r.Field("broken", broken);
    r.Flag("repaired", repair && !locked_out);
  }
  if (locked_out) return Unable("check --repair", "a writer lock is held by a hung process");
  return broken == 0 || repair ? kExitOk : kExitFailed;
}

// The one command that shows the section itself, through the raw pointer
// that Q_GetShareData hands out; the range lies inside the section, as the
// table's ranges and this check make sure.
int Dump(const DumpValues& v) {
  const uint32_t offset = v.offset, length = v.length;
  if (length > DRAVOLIN_MAIN_SECTION_SIZE - offset)
    return Usage("the range lies outside the main section (" + std::to_string(DRAVOLIN_MAIN_SECTION_SIZE) + " bytes)");
  const auto* bytes = reinterpret_cast<const uint8_t*>(Q_GetShareData());
  if (bytes == nullptr) return Unable("dump", "the main section cannot be attached");
  for (uint32_t row = 0; row < length; row += 16) {
    char cell[16];
    std::snprintf(cell, sizeof cell, "%08lx ", static_cast<unsigned long>(offset + row));
    std::string text = cell;
    for (uint32_t i = row; i < row + 16; ++i) {
      std::snprintf(cell, sizeof cell, " %02x", bytes[offset + (i < length ? i : 0)]);
      text += i < length ? cell : "   ";
    }
    text += "  ";
    for (uint32_t i = row; i < row + 16 && i < length; ++i) {
      const uint8_t c = bytes[offset + i];
      text += c >= 32 && c < 127 ? static_cast<char>(c) : '.';
    }
    Out(text + "\n");
  }
  return kExitOk;
}

int CloseMap(const NoValues&) {
  Q_GetShareData();  // a process of its own attaches first, or there is nothing to release
  const int32_t result = CloseMemMap();
  if (result != DRAVOLIN_OK) return Failed("CloseMemMap", result, "the view could not be released");
  Out("released (or kept, while protected processes are counted)\n");
  return kExitOk;
}

int Hold(const HoldValues& v) {
  const uint32_t seconds = v.seconds.value_or(60);  // below 2^32 ms: the table's range
  const dravolin::win32::UniqueHandle release(CreateEventA(nullptr, TRUE, FALSE, kReleaseEvent));
  const dravolin::win32::UniqueHandle ready(CreateEventA(nullptr, TRUE, FALSE, kHeldEvent));
  ResetEvent(release.get());  // a release of an earlier hold that has not closed the event yet
  AttachAll();
  // A live record of its own, to show in `log`; freed once this process ends.
  SetQAdminLog(static_cast<int32_t>(GetCurrentProcessId()), 1, "hold", "dravolinctl hold", "dravolinctl", "", "HOLD",
               "keeps the sections alive", nullptr);
  Out("holding the four sections for " + std::to_string(seconds) +
      " s, so that the state outlives each command; `dravolinctl release` ends the hold\n");
  FlushOrEnd();
  SetEvent(ready.get());
  WaitForSingleObject(release.get(), seconds * 1000U);
  ResetEvent(ready.get());
  return kExitOk;
}

int WaitHeld(const NoValues&) {
  const dravolin::win32::UniqueHandle ready(CreateEventA(nullptr, TRUE, FALSE, kHeldEvent));
  if (WaitForSingleObject(ready.get(), 30000) == WAIT_OBJECT_0) return kExitOk;
  return Unable("wait-held", "no `dravolinctl hold` became ready within 30 s");
}

// A hold is in place while its ready event is set: the holder resets it
// as it ends, so the release waits for that to say the hold ended.
int Release(const NoValues&) {
  const dravolin::win32::UniqueHandle ready(OpenEventA(SYNCHRONIZE, FALSE, kHeldEvent));
  if (!ready || WaitForSingleObject(ready.get(), 0) != WAIT_OBJECT_0) {
    Out("no hold was in place: nothing to end\n");
    return kExitOk;
  }
  const dravolin::win32::UniqueHandle release(CreateEventA(nullptr, TRUE, FALSE, kReleaseEvent));
  SetEvent(release.get());
  for (int waited_ms = 0; WaitForSingleObject(ready.get(), 0) == WAIT_OBJECT_0; waited_ms += 10) {
    if (waited_ms >= 10000) return Unable("release", "the hold did not end within 10 s");
    Sleep(10);
  }
  Out("ended the hold: the sections now live only while other processes hold them\n");
  return kExitOk;
}

int Version(const JsonValues& v) {
  Report r(v.json);
  r.Field("dravolinctl", DRAVOLIN_VERSION_STRING);
  r.Field("library", Lib().DllVersion());
  r.Field("library_path", Lib().DllPath());
  r.Field("bits", static_cast<int>(sizeof(void*) * 8));
  return kExitOk;
}

}  // namespace ctl
