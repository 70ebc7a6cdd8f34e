/*
 * Keeps the log records in a fixed table of a shared section, where a record with a positive
 * LogPid is in use and any other is free. Setting, deleting and getting each take a SectionWriter
 * before they scan the table, and answer -1 when it cannot be had. Setting overwrites the record
 * of the same key or takes a free one, and deleting zeroes what it matches. Getting hands out
 * pointers into the table itself, not copies, so later writes show through them.
 */
#include "lists/admin_log.h"

#include <cstring>

#include "common/ascii.h"
#include "protect/liveness.h"
#include "sections/section_writer.h"
#include "sections/shared_memory.h"

namespace dravolin {
namespace {
constexpr std::int32_t kOk = 0;
constexpr std::int32_t kFailed = -1;

bool InUse(const AdminLogRecord& r) { return Load(r.LogPid) > 0; }

// Zeroing the whole record also clears LogPid, which is what makes it free.
void Free(AdminLogRecord& r) { std::memset(&r, 0, sizeof r); }

// Equal length and equal bytes once A-Z are folded; the field is read
// within its width, and a text that does not fit it is never equal.
template <std::size_t N>
bool KeyTextEquals(const char (&field)[N], const char* text) {
  const FieldText<N> stored(field);
  return BoundedLength(text, N) < N && EqualsIgnoringAsciiCase(stored.text, text);
}

// Leaves the pid to the caller, because DelAdminLog can match a key under every process.
bool TextKeyMatches(const AdminLogRecord& r, std::int32_t key_number, const char* key_name, const char* key_code) {
  return Load(r.LogKeyNumber) == key_number && KeyTextEquals(r.LogKeyCode, key_code) &&
         KeyTextEquals(r.LogKeyName, key_name);
}

const char* OrEmpty(const char* text) { return text ? text : ""; }
}  // namespace

std::int32_t SetAdminLog(LibraryState& state, std::int32_t pid, std::int32_t key_number,
                         const AdminLogTexts& texts, const std::int32_t* values) {
  const char* key_name = OrEmpty(texts.key_name);
  const char* key_code = OrEmpty(texts.key_code);
  if (!FitsField<sizeof(AdminLogRecord::LogKeyName)>(key_name) ||
      !FitsField<sizeof(AdminLogRecord::LogKeyCode)>(key_code))
    return kFailed;
  SectionWriter<AdminLogSegment> log(state);
  if (!log) return kFailed;

  // Without a record of the same key, the highest-numbered free one.
  AdminLogRecord* chosen = nullptr;
  for (AdminLogRecord& r : log->AdminLogRecords) {
    // A free record does not end the scan, since the same key may come later: with 3 and 7 free
    // and a match at 5, the scan stops at 5.
    if (!InUse(r)) {
      chosen = &r;
    } else if (Load(r.LogPid) == pid && TextKeyMatches(r, key_number, key_name, key_code)) {
      chosen = &r;
      break;
    }
  }
  if (chosen == nullptr) return kOk;  // full: the record is dropped

  // A reused record is cleared too, so with null values its old LogValues become zeros.
  Free(*chosen);
  chosen->LogPid = pid;
  chosen->LogKeyNumber = key_number;
  StoreTextCut(chosen->LogShortText, texts.short_text);
  StoreTextCut(chosen->LogMediumText, texts.medium_text);
  StoreText(chosen->LogKeyName, key_name);
  StoreTextCut(chosen->LogSecondName, texts.second_name);
  StoreText(chosen->LogKeyCode, key_code);
  StoreTextCut(chosen->LogLongText, texts.long_text);
  if (values != nullptr) std::memcpy(chosen->LogValues, values, sizeof chosen->LogValues);
  return kOk;
}

std::int32_t DelAdminLog(LibraryState& state, std::int32_t pid, std::int32_t key_number, const char* key_name,
                         const char* key_code) {
  SectionWriter<AdminLogSegment> log(state);
  if (!log) return kFailed;
  // A missing key part widens the deletion: key number 0 with pid 40 frees every record of process
  // 40.
  const bool whole_process = key_number <= 0 || key_name == nullptr || key_code == nullptr;
  for (AdminLogRecord& r : log->AdminLogRecords) {
    if (!InUse(r)) continue;
    if (whole_process) {
      if (Load(r.LogPid) == pid) Free(r);
    } else if (pid <= 0) {
      // No break here, as several processes may hold the same key.
      if (TextKeyMatches(r, key_number, key_name, key_code)) Free(r);
    } else if (Load(r.LogPid) == pid && TextKeyMatches(r, key_number, key_name, key_code)) {
      Free(r);
      break;
    }
  }
  return kOk;
}

std::int32_t GetAdminLog(LibraryState& state, AdminLogRecord** records, std::int32_t* count) {
  if (records == nullptr || count == nullptr) return kFailed;
  SectionWriter<AdminLogSegment> log(state);
  if (!log) return kFailed;
  std::int32_t n = 0;
  for (AdminLogRecord& r : log->AdminLogRecords) {
    const std::int32_t pid = Load(r.LogPid);
    if (pid <= 0) continue;
    if (IsProcessDead(state.os(), static_cast<std::uint32_t>(pid))) {
      Free(r);
      continue;
    }
    records[n++] = &r;
  }
  *count = n;
  return kOk;
}

}  // namespace dravolin
