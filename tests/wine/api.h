// Every export of the built DLL, typed, looked up by its undecorated name;
// and a second view of a section, mapped by name as another component would.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "dravolin/dravolin.h"
#include "exports/attach_all.h"
#include "exports/export_list.h"
#include "harness.h"
#include "platform/win32/win32_handles.h"
#include "sections/section_traits.h"

namespace wine_test {

struct Api {
  Dravolin dll;
#define DRAVOLIN_EXPORT(name) decltype(&::name) name = dll.Get<std::remove_pointer_t<decltype(&::name)>>(#name);
  DRAVOLIN_EXPORT_LIST(DRAVOLIN_EXPORT)
#undef DRAVOLIN_EXPORT

  // Attaches every section, so that second views find them.
  void AttachAll() const { dravolin::AttachAllSections(*this); }
};

// A view of a section of the test's own, opened by name: the bytes as any
// other process sees them, without the library in between.
template <typename Layout>
class NamedView {
 public:
  explicit NamedView(const char* name)
      : mapping_(OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name)),
        view_(mapping_ ? MapViewOfFile(mapping_.get(), FILE_MAP_ALL_ACCESS, 0, 0, sizeof(Layout)) : nullptr) {}
  explicit operator bool() const { return static_cast<bool>(view_); }
  Layout* operator->() const { return get(); }
  Layout& operator*() const { return *get(); }
  Layout* get() const { return static_cast<Layout*>(view_.get()); }
  const unsigned char* bytes() const { return static_cast<const unsigned char*>(view_.get()); }

 private:
  dravolin::win32::UniqueHandle mapping_;
  dravolin::win32::UniqueMappedView view_;
};

// The four sections through views of their own.
struct Views {
  static_assert(dravolin::kSectionCount == 4, "a view of each section: add the new one here");
  NamedView<MainSegment> main{DRAVOLIN_MAIN_SECTION_NAME};
  NamedView<ExceptSegment> except{DRAVOLIN_EXCEPT_SECTION_NAME};
  NamedView<QmvSegment> qmv{DRAVOLIN_QMV_SECTION_NAME};
  NamedView<AdminLogSegment> log{DRAVOLIN_ADMINLOG_SECTION_NAME};
  bool ok() const { return main && except && qmv && log; }
  // Every byte of the four sections, in index order.
  std::vector<unsigned char> Snapshot() const {
    std::vector<unsigned char> all;
    for (const auto& [bytes, size] :
         {std::make_pair(main.bytes(), sizeof(MainSegment)), std::make_pair(except.bytes(), sizeof(ExceptSegment)),
          std::make_pair(qmv.bytes(), sizeof(QmvSegment)), std::make_pair(log.bytes(), sizeof(AdminLogSegment))})
      all.insert(all.end(), bytes, bytes + size);
    return all;
  }
  void ZeroAll() {
    std::memset(main.get(), 0, sizeof(MainSegment));
    std::memset(except.get(), 0, sizeof(ExceptSegment));
    std::memset(qmv.get(), 0, sizeof(QmvSegment));
    std::memset(log.get(), 0, sizeof(AdminLogSegment));
  }
};

}  // namespace wine_test
