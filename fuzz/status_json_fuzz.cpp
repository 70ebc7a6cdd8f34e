// libFuzzer target: the tool's JSON reader and the picture it makes of a
// saved `status --json`.
//
// Whatever the input, the reader answers without reading outside it (under
// AddressSanitizer and UBSan), and a document it takes comes back the same
// when written back and read again: the same value, members in the same
// order, and the same picture of the sections, or the same refusal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "json_reader.h"
#include "snapshot.h"

namespace {

bool SamePicture(const ctl::Picture& a, const ctl::Picture& b) {
  for (int i = 0; i < dravolin::kSectionCount; ++i)
    if (a.bytes[i] != b.bytes[i]) return false;
  return a.ended_protected == b.ended_protected && a.ended_document == b.ended_document;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  ctl::JsonValue first;
  std::string error;
  if (!ctl::ParseJson(text, &first, &error)) return 0;
  const std::string written = ctl::WriteJson(first);
  ctl::JsonValue second;
  if (!ctl::ParseJson(written, &second, &error) || !(first == second)) std::abort();
  ctl::Snapshot from_text, from_written;
  std::string text_error, written_error;
  const bool read = ctl::SnapshotOfStatus(text, &from_text, &text_error);
  if (ctl::SnapshotOfStatus(written, &from_written, &written_error) != read || text_error != written_error)
    std::abort();
  if (read && (from_text.taken != from_written.taken || !SamePicture(from_text.picture, from_written.picture)))
    std::abort();
  return 0;
}
