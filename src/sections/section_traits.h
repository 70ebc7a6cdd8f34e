// The four shared sections, listed once: which layout, which index, which
// kernel objects, which key the operator's tool and its JSON use. Every walk
// over the sections is a use of ForEachSection or VisitSection.
#pragma once

#include <cstdint>
#include <utility>

#include "dravolin/layout.h"
#include "dravolin/names.h"

namespace dravolin {

// X(Layout, index, prefix of its names in names.h and layout.h, key).
// The order is also the order in which an operation that needs two writer
// locks takes them: by increasing index, the same everywhere, so writers
// never deadlock.
#define DRAVOLIN_SECTION_LIST(X)                     \
  X(MainSegment, kMainSection, MAIN, "main")         \
  X(ExceptSegment, kExceptSection, EXCEPT, "except") \
  X(QmvSegment, kQmvSection, QMV, "qmv")             \
  X(AdminLogSegment, kAdminLogSection, ADMINLOG, "adminlog")

#define DRAVOLIN_SECTION_INDEX(Layout, index, prefix, key) index,
enum SectionIndex : int { DRAVOLIN_SECTION_LIST(DRAVOLIN_SECTION_INDEX) kSectionCount };
#undef DRAVOLIN_SECTION_INDEX

template <typename Layout>
struct SectionTraits;

#define DRAVOLIN_SECTION_TRAITS(Layout_, index, prefix, key_)                      \
  template <>                                                                      \
  struct SectionTraits<Layout_> {                                                  \
    using Layout = Layout_;                                                        \
    static constexpr SectionIndex kIndex = index;                                  \
    static constexpr const char* kName = DRAVOLIN_##prefix##_SECTION_NAME;         \
    static constexpr const char* kLockName = DRAVOLIN_##prefix##_WRITER_LOCK_NAME; \
    static constexpr std::uint32_t kSize = DRAVOLIN_##prefix##_SECTION_SIZE;       \
    static constexpr const char* kKey = key_;                                      \
    static_assert(sizeof(Layout_) == kSize, "layout and section size differ");     \
  };
DRAVOLIN_SECTION_LIST(DRAVOLIN_SECTION_TRAITS)
#undef DRAVOLIN_SECTION_TRAITS

// The sections by index, for code that needs their names as data.
struct SectionInfo {
  const char* name;
  const char* lock_name;
  std::uint32_t size;
  const char* key;
};

#define DRAVOLIN_SECTION_INFO(Layout, index, prefix, key) \
  {SectionTraits<Layout>::kName, SectionTraits<Layout>::kLockName, SectionTraits<Layout>::kSize, key},
inline constexpr SectionInfo kSectionTable[kSectionCount] = {DRAVOLIN_SECTION_LIST(DRAVOLIN_SECTION_INFO)};
#undef DRAVOLIN_SECTION_INFO

// f(SectionTraits<Layout>{}) for each section, in index order.
template <typename F>
void ForEachSection(F&& f) {
#define DRAVOLIN_SECTION_VISIT(Layout, index, prefix, key) f(SectionTraits<Layout>{});
  DRAVOLIN_SECTION_LIST(DRAVOLIN_SECTION_VISIT)
#undef DRAVOLIN_SECTION_VISIT
}

// f(SectionTraits<Layout>{}) for the section of the index, and `outside`
// for an index outside the list: no index stands for another section.
template <typename Result, typename F>
Result VisitSection(SectionIndex index, Result outside, F&& f) {
  switch (index) {
#define DRAVOLIN_SECTION_CASE(Layout, index_, prefix, key) \
  case index_:                                             \
    return f(SectionTraits<Layout>{});
    DRAVOLIN_SECTION_LIST(DRAVOLIN_SECTION_CASE)
#undef DRAVOLIN_SECTION_CASE
    case kSectionCount:
      break;
  }
  return outside;
}

}  // namespace dravolin
