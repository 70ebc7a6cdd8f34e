// The admin log: 50 records, each owned by a process, keyed by process id,
// key number, key name and key code (names compared with ASCII case folding).
//
// Results: DRAVOLIN_OK, or DRAVOLIN_LOG_FAILED when the section or its
// writer lock is unavailable or the arguments are refused: a null output
// pointer, or a key name or key code longer than its field (a cut key would
// match another record's key). Other texts are cut to their fields; a null
// text is the empty text.
#pragma once

#include <cstdint>

#include "sections/library_state.h"

namespace dravolin {

struct AdminLogTexts {
  const char* short_text;
  const char* medium_text;
  const char* key_name;
  const char* second_name;
  const char* key_code;
  const char* long_text;
};

std::int32_t SetAdminLog(LibraryState& state, std::int32_t pid, std::int32_t key_number, const AdminLogTexts& texts,
                         const std::int32_t* values);
std::int32_t DelAdminLog(LibraryState& state, std::int32_t pid, std::int32_t key_number, const char* key_name,
                         const char* key_code);
// Fills records (room for 50) with the records in use of live processes and
// stores their number in count. Records of ended processes are freed when
// the writer lock can be had; otherwise they are only left out.
std::int32_t GetAdminLog(LibraryState& state, AdminLogRecord** records, std::int32_t* count);

}  // namespace dravolin
