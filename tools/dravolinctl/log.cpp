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

int AddLog(const LogAddValues& v) {
  const SectionWrite write(dravolin::kAdminLogSection);
  const int32_t result =
      SetQAdminLog(v.pid, v.key, "", "", v.name.c_str(), "", v.code.c_str(), v.text.value_or("").c_str(), nullptr);
  if (result != DRAVOLIN_OK) return Failed("SetQAdminLog", result, DravolinResultText(result));
  Out("record stored (dropped if all " + std::to_string(DRAVOLIN_ADMINLOG_RECORDS) + " records hold other keys)\n");
  write.Done();
  return kExitOk;
}

namespace {

// name and code null: every record of the pid with the key (every record
// of the pid for key 0).
int Delete(std::int32_t pid, std::int32_t key, const char* name, const char* code) {
  const SectionWrite write(dravolin::kAdminLogSection);
  const int32_t result = DelQAdminLog(pid, key, name, code);
  if (result != DRAVOLIN_OK) return Failed("DelQAdminLog", result, DravolinResultText(result));
  Out("removed the matching records\n");
  write.Done();
  return kExitOk;
}

}  // namespace

int DelLog(const LogDelValues& v) { return Delete(v.pid, v.key, nullptr, nullptr); }
int DelLogKey(const LogDelKeyValues& v) { return Delete(v.pid, v.key, v.name.c_str(), v.code.c_str()); }

}  // namespace ctl
