// The picture a saved `status --json` shows: every field that the changes
// compare, read strictly. A field of the wrong kind, a number outside its
// field's range or more entries than a table holds refuses the snapshot
// with a message that names the field; a field that is absent or null (a
// section that did not exist) reads as zero. Pure: it builds anywhere.
#pragma once

#include <string>

#include "picture.h"

namespace ctl {

struct Snapshot {
  Picture picture;
  std::string taken;  // when it was taken, UTC, ISO 8601; empty when the file does not say
};

bool SnapshotOfStatus(const std::string& json, Snapshot* out, std::string* error);

}  // namespace ctl
