// The four shared sections: which layout, which kernel object, which lock.
#pragma once

#include <cstdint>

#include "dravolin/layout.h"

namespace dravolin {

// Also the order in which an operation that needs two writer locks takes
// them: by increasing index, the same everywhere, so writers never deadlock.
enum SectionIndex : int { kMainSection, kExceptSection, kQmvSection, kAdminLogSection, kSectionCount };

template <typename Layout>
struct SectionTraits;

#define DRAVOLIN_SECTION(Layout, index, prefix)                                    \
  template <>                                                                      \
  struct SectionTraits<Layout> {                                                   \
    static constexpr SectionIndex kIndex = index;                                  \
    static constexpr const char* kName = DRAVOLIN_##prefix##_SECTION_NAME;         \
    static constexpr const char* kLockName = DRAVOLIN_##prefix##_WRITER_LOCK_NAME; \
    static constexpr std::uint32_t kSize = DRAVOLIN_##prefix##_SECTION_SIZE;       \
    static_assert(sizeof(Layout) == kSize, "layout and section size differ");      \
  }

DRAVOLIN_SECTION(MainSegment, kMainSection, MAIN);
DRAVOLIN_SECTION(ExceptSegment, kExceptSection, EXCEPT);
DRAVOLIN_SECTION(QmvSegment, kQmvSection, QMV);
DRAVOLIN_SECTION(AdminLogSegment, kAdminLogSection, ADMINLOG);

#undef DRAVOLIN_SECTION

// The sections by index, for code that walks all four.
struct SectionInfo {
  const char* name;
  const char* lock_name;
  std::uint32_t size;
};

template <typename Layout>
constexpr SectionInfo InfoOf() {
  return {SectionTraits<Layout>::kName, SectionTraits<Layout>::kLockName, SectionTraits<Layout>::kSize};
}

inline constexpr SectionInfo kSectionTable[kSectionCount] = {InfoOf<MainSegment>(), InfoOf<ExceptSegment>(),
                                                             InfoOf<QmvSegment>(), InfoOf<AdminLogSegment>()};

}  // namespace dravolin
