// The invariants of every section, checked and mended in one pass.
//
// A writer that dies inside its lock can leave one operation half done: a
// count or cursor out of range, a text without its terminator, a derived
// count that disagrees with its slots, a key or id twice. The next writer,
// which gets the abandoned lock, mends what it owns before it writes; the
// operator's `dravolinctl check` reports the same findings. Mending keeps
// the layout and every complete entry.
#pragma once

#include "dravolin/layout.h"

namespace dravolin {

struct Finding {
  const char* section;  // "main", "except", "qmv", "adminlog"
  const char* rule;     // what is wrong, in words
  int index;            // the slot, row or record concerned, or -1
};

// Receives each finding; may be null.
using FindingSink = void (*)(const Finding& finding, void* context);

// The number of broken invariants; with mend, each is repaired.
int InspectSection(MainSegment& main, bool mend, FindingSink sink = nullptr, void* context = nullptr);
int InspectSection(ExceptSegment& except, bool mend, FindingSink sink = nullptr, void* context = nullptr);
int InspectSection(QmvSegment& qmv, bool mend, FindingSink sink = nullptr, void* context = nullptr);
int InspectSection(AdminLogSegment& log, bool mend, FindingSink sink = nullptr, void* context = nullptr);

template <typename Layout>
void MendSection(Layout& section) {
  InspectSection(section, true);
}

}  // namespace dravolin
