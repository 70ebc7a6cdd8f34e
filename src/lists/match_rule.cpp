#include "lists/match_rule.h"

#include <cstring>

#include "sections/shared_memory.h"

namespace dravolin {

NameMatcher::NameMatcher(Os& os, const char* name) : os_(os), name_(name ? name : "") {
  os_.LowerAnsi(name_.data(), name_.size());  // trail bytes of double-byte characters stay
}

bool NameMatcher::Matches(const NameSlot& entry) const {
  const FieldText<DRAVOLIN_NAME_SLOT_SIZE> copy(entry.Text);
  return MatchesText(copy.text, std::strlen(copy.text));
}

bool NameMatcher::MatchesText(const char* entry, std::size_t length) const {
  if (length == 0 || length > name_.size()) return false;
  char lowered[DRAVOLIN_NAME_SLOT_SIZE];
  std::string long_entry;
  char* pattern = lowered;
  if (length >= sizeof lowered) {
    long_entry.assign(entry, length);
    pattern = long_entry.data();
  } else {
    std::memcpy(lowered, entry, length);
  }
  os_.LowerAnsi(pattern, length);

  // Step over the name a character at a time, so that a match never begins
  // at the trail byte of a double-byte character.
  const std::size_t last = name_.size() - length;
  for (std::size_t i = 0; i <= last;) {
    if (std::memcmp(name_.data() + i, pattern, length) == 0) return true;
    const bool lead = os_.IsLeadByte(static_cast<std::uint8_t>(name_[i])) && i + 1 < name_.size();
    i += lead ? 2 : 1;
  }
  return false;
}

bool ListEntryMatches(Os& os, const char* entry, const char* name) {
  return entry != nullptr && NameMatcher(os, name).MatchesText(entry, std::strlen(entry));
}

}  // namespace dravolin
