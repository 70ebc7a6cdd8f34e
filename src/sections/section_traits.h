// The four shared sections: which layout, which kernel object, which lock.
#pragma once

#include <cstdint>

#include "dravolin/layout.h"

namespace dravolin {

enum SectionIndex : int { kMainSection, kExceptSection, kQmvSection, kAdminLogSection, kSectionCount };

template <typename Layout>
struct SectionTraits;

#define DRAVOLIN_SECTION(Layout, index, object_name, bytes)                  \
  template <>                                                                \
  struct SectionTraits<Layout> {                                             \
    static constexpr SectionIndex kIndex = index;                            \
    static constexpr const char* kName = object_name;                        \
    /* The writer lock is a mutex of its own name: kernel objects of all */  \
    /* types share one namespace, so it must differ from the section's. */   \
    static constexpr const char* kLockName = object_name "#writer";          \
    static constexpr std::uint32_t kSize = bytes;                            \
    static_assert(sizeof(Layout) == bytes, "layout and section size differ"); \
  }

DRAVOLIN_SECTION(MainSegment, kMainSection, DRAVOLIN_MAIN_SECTION_NAME, DRAVOLIN_MAIN_SECTION_SIZE);
DRAVOLIN_SECTION(ExceptSegment, kExceptSection, DRAVOLIN_EXCEPT_SECTION_NAME, DRAVOLIN_EXCEPT_SECTION_SIZE);
DRAVOLIN_SECTION(QmvSegment, kQmvSection, DRAVOLIN_QMV_SECTION_NAME, DRAVOLIN_QMV_SECTION_SIZE);
DRAVOLIN_SECTION(AdminLogSegment, kAdminLogSection, DRAVOLIN_ADMINLOG_SECTION_NAME,
                 DRAVOLIN_ADMINLOG_SECTION_SIZE);

#undef DRAVOLIN_SECTION

}  // namespace dravolin
