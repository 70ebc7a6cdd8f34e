// The admin log.
#include <windows.h>

#include <cstddef>
#include <string>

#include "commands.h"
#include "common/untrusted_fields.h"
#include "dravolin/dravolin.h"
#include "library.h"

namespace ctl {
namespace {

// N is deduced from the array itself, so a field's size travels with it and cannot be mistyped at
// the call.
template <std::size_t N>
std::string Text(const char (&field)[N]) {
  return dravolin::FieldText<N>(field).text;
}

// The record's index in the log: its offset in the view, which is a mapping
// of its own.
int RecordIndex(const AdminLogRecord* record) {
  // AllocationBase is the start of the whole mapped view, while BaseAddress would be only the
  // start of the page range queried. A record lying three record sizes past it gets index 3.
  MEMORY_BASIC_INFORMATION info{};
  VirtualQuery(record, &info, sizeof info);
  const auto offset = reinterpret_cast<const char*>(record) - static_cast<const char*>(info.AllocationBase);
  return static_cast<int>(offset / static_cast<std::ptrdiff_t>(sizeof(AdminLogRecord)));
}

}  // namespace

void ShowLog(Report& r) {
  r.BeginObject("admin_log");
  AdminLogRecord* records[DRAVOLIN_ADMINLOG_RECORDS];
  int32_t count = 0;
  // A failed read prints records as null, which a reader can tell from the empty array of a log
  // without records.
  if (GetQAdminLog(records, &count) != DRAVOLIN_OK) {
    r.Null("records");
    r.EndObject();
    return;
  }
  r.BeginArray("records");
  // The count is clamped to the size of the pointer array, so the loop stays within records.
  const int n = dravolin::ClampedCount(count, DRAVOLIN_ADMINLOG_RECORDS);
  for (int i = 0; i < n; ++i) {
    const AdminLogRecord& rec = *records[i];
    r.BeginObject(nullptr);
    // The record's place in the log itself, which need not equal i, its place among the records
    // returned.
    r.Field("record", RecordIndex(&rec));
    const int32_t pid = dravolin::Load(rec.LogPid);
    r.Field("pid", pid);
    // The sign is checked before the conversion, since -1 would become process id 4294967295.
    r.Flag("alive", pid > 0 && Lib().Alive(static_cast<uint32_t>(pid)));
    r.Field("key_number", dravolin::Load(rec.LogKeyNumber));
    r.Field("key_name", Text(rec.LogKeyName));
    r.Field("key_code", Text(rec.LogKeyCode));
    r.Field("short_text", Text(rec.LogShortText));
    r.Field("medium_text", Text(rec.LogMediumText));
    r.Field("second_name", Text(rec.LogSecondName));
    r.Field("long_text", Text(rec.LogLongText));
    r.BeginArray("values");
    for (const int32_t& v : rec.LogValues) r.Value(dravolin::Load(v));
    r.EndArray();
    r.EndObject();
  }
  r.EndArray();
  r.EndObject();
}

namespace {

// Reads a[1] and a[2] unchecked, so callers must have made sure of three arguments; Log does. A
// bad process id stops before the key is read.
bool NeedKeyOf(const Args& a, int32_t* pid, int32_t* key) {
  return NeedInt32(a[1], "process id", pid) && NeedInt32(a[2], "key number", key);
}

int AddRecord(const Args& a) {
  int32_t pid = 0, key = 0;
  if (!NeedKeyOf(a, &pid, &key)) return kExitUsage;
  NoteIfStateEndsHere();
  // The verb counts as a[0], so six arguments mean that TEXT was given, in a[5]; with five it is
  // stored as an empty string.
  const int32_t result =
      SetQAdminLog(pid, key, "", "", a[3].c_str(), "", a[4].c_str(), a.size() == 6 ? a[5].c_str() : "", nullptr);
  if (result != DRAVOLIN_OK) return Failed("SetQAdminLog", result, DravolinResultText(result));
  std::printf("record stored (dropped if all 50 records hold other keys)\n");
  return kExitOk;
}

int DelRecords(const Args& a) {
  int32_t pid = 0, key = 0;
  if (!NeedKeyOf(a, &pid, &key)) return kExitUsage;
  NoteIfStateEndsHere();
  // Without NAME and CODE both are passed as null, not as empty strings.
  const int32_t result =
      a.size() == 5 ? DelQAdminLog(pid, key, a[3].c_str(), a[4].c_str()) : DelQAdminLog(pid, key, nullptr, nullptr);
  if (result != DRAVOLIN_OK) return Failed("DelQAdminLog", result, DravolinResultText(result));
  std::printf("removed the matching records\n");
  return kExitOk;
}

}  // namespace

int Log(const Args& a, const Options& o) {
  const char* usage = "usage: log [list] | log add PID KEY NAME CODE [TEXT] | log del PID KEY [NAME CODE]";
  if (a.empty() || (a.size() == 1 && a[0] == "list")) {
    Report r(o.json);
    ShowLog(r);
    return kExitOk;
  }
  if (a[0] == "add" && (a.size() == 5 || a.size() == 6)) return AddRecord(a);
  // The command table lets 3 to 5 arguments through for del, so a NAME without its CODE (4
  // arguments) is turned away only here.
  if (a[0] == "del" && (a.size() == 3 || a.size() == 5)) return DelRecords(a);
  return Usage(usage);
}

}  // namespace ctl
