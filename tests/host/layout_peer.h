// A peer of another build on the simulated machine that follows only the
// layouts: its first attach opens the main section, else creates it and
// stores DefaultProtect = 1 into the section it created. It knows nothing
// of the ready event or the writer locks. It reads and writes the layout
// in place, as such a peer does.
#pragma once

#include <cstdint>

#include "dravolin/layout.h"
#include "dravolin/names.h"
#include "platform/sim/sim_os.h"

namespace dravolin::testing {

class LayoutPeer {
 public:
  explicit LayoutPeer(sim::SimKernel& kernel) : os_(kernel, "C:\\Peer\\peer.exe") {
    SectionOs& os = os_.sections;
    bool existed = true;
    mapping_ = os.OpenSection(DRAVOLIN_MAIN_SECTION_NAME);
    if (mapping_ == 0) mapping_ = os.CreateSection(DRAVOLIN_MAIN_SECTION_NAME, sizeof(MainSegment), &existed);
    if (mapping_ != 0) main_ = static_cast<MainSegment*>(os.MapSection(mapping_, sizeof(MainSegment)));
    if (main_ != nullptr && !existed) main_->DefaultProtect = 1;
  }
  ~LayoutPeer() {
    if (main_ != nullptr) os_.sections.UnmapSection(main_);
  }  // the process ends: its handles close
  LayoutPeer(const LayoutPeer&) = delete;
  LayoutPeer& operator=(const LayoutPeer&) = delete;

  MainSegment* operator->() const { return main_; }
  explicit operator bool() const { return main_ != nullptr; }

 private:
  sim::SimProcess os_;
  OsHandle mapping_ = 0;
  MainSegment* main_ = nullptr;
};

}  // namespace dravolin::testing
