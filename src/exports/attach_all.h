// Attaches all four sections through the exports, one call of each
// section's family: what a process does before it maps views of its own by
// name (which only open what exists). `exports` is any object whose members
// of the exports' names call them: the Wine tests' exports looked up by
// name, or the tool's, bound by the import library.
#pragma once

#include <cstdint>

#include "dravolin/layout.h"
#include "sections/section_traits.h"

namespace dravolin {

template <typename Exports>
void AttachAllSections(const Exports& exports) {
  static_assert(kSectionCount == 4, "one call of each section's family: name the new section's here");
  exports.Q_GetShareData();
  exports.IsInjectExceptProcess("");
  exports.QMVIsDocumentName("");
  AdminLogRecord* records[DRAVOLIN_ADMINLOG_RECORDS];
  std::int32_t count = 0;
  exports.GetQAdminLog(records, &count);
}

}  // namespace dravolin
