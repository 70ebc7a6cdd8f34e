// The match rule shared by every name list: the entry, lower-cased under
// the process's ANSI code page, occurs somewhere in the lower-cased name,
// with double-byte characters as units. An empty entry never matches.
#pragma once

#include <string>

#include "dravolin/layout.h"
#include "platform/os.h"

namespace dravolin {

// A name lowered once, tested against many entries.
class NameMatcher {
 public:
  NameMatcher(Os& os, const char* name);  // a null name is the empty text
  bool Matches(const NameSlot& entry) const;
  bool MatchesText(const char* entry, std::size_t length) const;

 private:
  Os& os_;
  std::string name_;  // lowered
};

bool ListEntryMatches(Os& os, const char* entry, const char* name);

}  // namespace dravolin
