#include "adminlog/admin_log.h"

#include <cstring>

#include "common/ascii.h"
#include "common/liveness.h"
#include "common/untrusted_fields.h"
#include "dravolin/results.h"
#include "sections/section_writer.h"

namespace dravolin {
namespace {

bool InUse(const AdminLogRecord& r) { return Load(r.LogPid) > 0; }

void Free(AdminLogRecord& r) { std::memset(&r, 0, sizeof r); }

// Equal length and equal bytes once A-Z are folded; the field is read
// within its width, and a text that does not fit it is never equal.
template <std::size_t N>
bool KeyTextEquals(const char (&field)[N], const char* text) {
  const FieldText<N> stored(field);
  return BoundedLength(text, N) < N && EqualsIgnoringAsciiCase(stored.text, text);
}

bool TextKeyMatches(const AdminLogRecord& r, std::int32_t key_number, const char* key_name, const char* key_code) {
  return Load(r.LogKeyNumber) == key_number && KeyTextEquals(r.LogKeyCode, key_code) &&
         KeyTextEquals(r.LogKeyName, key_name);
}

const char* OrEmpty(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

std::int32_t SetAdminLog(LibraryState& state, std::int32_t pid, std::int32_t key_number, const AdminLogTexts& texts,
                         const std::int32_t* values) {
  const SectionView<AdminLogSegment> view(state);
  if (!view) return DRAVOLIN_LOG_FAILED;
  const char* key_name = OrEmpty(texts.key_name);
  const char* key_code = OrEmpty(texts.key_code);
  if (!FitsField<sizeof(AdminLogRecord::LogKeyName)>(key_name) ||
      !FitsField<sizeof(AdminLogRecord::LogKeyCode)>(key_code))
    return DRAVOLIN_LOG_FAILED;
  const SectionWriter<AdminLogSegment> log(view);
  if (!log) return DRAVOLIN_LOG_FAILED;

  // The first record with the same key, free or not (a record stored for a
  // process id of 0 or less is free at once, and is still replaced in
  // place); without one, the highest-numbered free record.
  AdminLogRecord* chosen = nullptr;
  for (AdminLogRecord& r : log->AdminLogRecords) {
    if (!InUse(r)) chosen = &r;
    if (Load(r.LogPid) == pid && TextKeyMatches(r, key_number, key_name, key_code)) {
      chosen = &r;
      break;
    }
  }
  if (chosen == nullptr) return DRAVOLIN_OK;  // full: the record is dropped

  // The process id goes in last: a writer killed before it leaves a free record.
  Free(*chosen);
  chosen->LogKeyNumber = key_number;
  StoreText(chosen->LogShortText, texts.short_text);
  StoreText(chosen->LogMediumText, texts.medium_text);
  StoreText(chosen->LogKeyName, key_name);
  StoreText(chosen->LogSecondName, texts.second_name);
  StoreText(chosen->LogKeyCode, key_code);
  StoreText(chosen->LogLongText, texts.long_text);
  if (values != nullptr) std::memcpy(chosen->LogValues, values, sizeof chosen->LogValues);
  Store(chosen->LogPid, pid);
  return DRAVOLIN_OK;
}

std::int32_t DelAdminLog(LibraryState& state, std::int32_t pid, std::int32_t key_number, const char* key_name,
                         const char* key_code) {
  SectionWriter<AdminLogSegment> log(state);
  if (!log) return DRAVOLIN_LOG_FAILED;
  const bool whole_process = key_number <= 0 || key_name == nullptr || key_code == nullptr;
  // Free records are matched too: one stored for a process id of 0 or less
  // is removed by its own id or text key like any other.
  for (AdminLogRecord& r : log->AdminLogRecords) {
    if (whole_process) {
      if (Load(r.LogPid) == pid) Free(r);
    } else if (pid <= 0) {
      if (TextKeyMatches(r, key_number, key_name, key_code)) Free(r);
    } else if (Load(r.LogPid) == pid && TextKeyMatches(r, key_number, key_name, key_code)) {
      Free(r);
      break;
    }
  }
  return DRAVOLIN_OK;
}

std::int32_t GetAdminLog(LibraryState& state, AdminLogRecord** records, std::int32_t* count) {
  const SectionView<AdminLogSegment> log(state);
  if (!log || records == nullptr || count == nullptr) return DRAVOLIN_LOG_FAILED;
  const AdminLogRecord* all = log->AdminLogRecords;
  GoneProcesses gone(state.os().processes, DRAVOLIN_ADMINLOG_RECORDS, [&](int r) { return Load(all[r].LogPid); });
  if (!gone.empty()) {
    // The cleanup is a courtesy: without the lock the records stay, unlisted.
    // Under it, an id is confirmed gone before its record is freed (the
    // writer rule): a process started since the probe may have taken the
    // id, and a record logged for it is its own.
    const SectionWriter<AdminLogSegment> writer(log);
    if (writer) {
      gone = gone.Confirmed(state.os().processes);
      for (AdminLogRecord& r : writer->AdminLogRecords)
        if (InUse(r) && gone.Contains(static_cast<std::uint32_t>(Load(r.LogPid)))) Free(r);
    }
  }
  // The caller gets its own process's pointers, to read (and, by contract,
  // write) in place: the section's records as the process maps them.
  AdminLogRecord* handed_out = state.AttachForCaller<AdminLogSegment>()->AdminLogRecords;
  std::int32_t n = 0;
  for (int r = 0; r < DRAVOLIN_ADMINLOG_RECORDS; ++r) {
    const std::int32_t pid = Load(all[r].LogPid);
    if (pid > 0 && !gone.Contains(static_cast<std::uint32_t>(pid))) records[n++] = &handed_out[r];
  }
  *count = n;
  return DRAVOLIN_OK;
}

}  // namespace dravolin
