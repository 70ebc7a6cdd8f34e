// The admin log: 50 records, each owned by a process, keyed by process id,
// key number, key name and key code (names compared with ASCII case folding).
//
// Results: 0, or -1 when the section cannot be attached, its writer lock not
// taken, or the arguments are refused: a null output pointer, or a key name
// or key code longer than its field (a cut key would match another record's
// key). Other texts are cut to their fields; a null text is the empty text.
#pragma once

#include <cstdint>

#include "library_state.h"

namespace dravolin {

struct AdminLogTexts {
  const char* short_text;
  const char* medium_text;
  const char* key_name;
  const char* second_name;
  const char* key_code;
  const char* long_text;
};

std::int32_t SetAdminLog(LibraryState& state, std::int32_t pid, std::int32_t key_number,
                         const AdminLogTexts& texts, const std::int32_t* values);
std::int32_t DelAdminLog(LibraryState& state, std::int32_t pid, std::int32_t key_number, const char* key_name,
                         const char* key_code);
// Fills records (room for 50) with the records in use, dropping those of
// ended processes, and stores their number in count.
std::int32_t GetAdminLog(LibraryState& state, AdminLogRecord** records, std::int32_t* count);

}  // namespace dravolin
