// One picture of the shared state: a copy of each of the four sections
// (all zero where a section does not exist) and the registered processes
// found ended. `events` takes one from the sections at every look; `diff`
// makes one from a saved `status --json`. Pure data: it builds anywhere.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "dravolin/layout.h"
#include "sections/section_traits.h"

namespace ctl {

struct Picture {
  Picture() {
    dravolin::ForEachSection(
        [&](auto section) { bytes[decltype(section)::kIndex].assign(decltype(section)::kSize, 0); });
  }
  std::vector<unsigned char> bytes[dravolin::kSectionCount];
  // Registered ids whose processes had ended, of each table.
  std::set<std::uint32_t> ended_protected;
  std::set<std::uint32_t> ended_document;

  template <typename Layout>
  const Layout& Of() const {
    return *reinterpret_cast<const Layout*>(bytes[dravolin::SectionTraits<Layout>::kIndex].data());
  }
  template <typename Layout>
  Layout& Edit() {
    return *reinterpret_cast<Layout*>(bytes[dravolin::SectionTraits<Layout>::kIndex].data());
  }
  const MainSegment& Main() const { return Of<MainSegment>(); }
  const ExceptSegment& Except() const { return Of<ExceptSegment>(); }
  const QmvSegment& Qmv() const { return Of<QmvSegment>(); }
  const AdminLogSegment& Log() const { return Of<AdminLogSegment>(); }
};

}  // namespace ctl
