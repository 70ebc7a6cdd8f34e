// The invariants of every section: a check that reports them and a mend
// that repairs them, both one walk of the same rules.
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
  const char* section;  // the section's key (section_traits.h)
  const char* rule;     // what is wrong, in words
  int index;            // the slot, row or record concerned, or -1
};

// Receives each finding; may be null.
using FindingSink = void (*)(const Finding& finding, void* context);

// Checking: the number of broken invariants, each reported to the sink.
// The layout is const: a look never writes.
int InspectSection(const MainSegment& main, FindingSink sink = nullptr, void* context = nullptr);
int InspectSection(const ExceptSegment& except, FindingSink sink = nullptr, void* context = nullptr);
int InspectSection(const QmvSegment& qmv, FindingSink sink = nullptr, void* context = nullptr);
int InspectSection(const AdminLogSegment& log, FindingSink sink = nullptr, void* context = nullptr);

// Mending, under the section's writer lock: the same walk of the same rules,
// each broken one repaired where it is found (a repair can change what a
// later rule sees). The number of findings.
int MendSection(MainSegment& main, FindingSink sink = nullptr, void* context = nullptr);
int MendSection(ExceptSegment& except, FindingSink sink = nullptr, void* context = nullptr);
int MendSection(QmvSegment& qmv, FindingSink sink = nullptr, void* context = nullptr);
int MendSection(AdminLogSegment& log, FindingSink sink = nullptr, void* context = nullptr);

}  // namespace dravolin
