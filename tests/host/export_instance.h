// Binds the export layer, compiled into the host tests as it is into the
// DLL, to one simulated process for a scope.
#pragma once

#include "sections/library_state.h"

namespace dravolin::testing {

class BoundInstance {
 public:
  explicit BoundInstance(LibraryState& state);
  ~BoundInstance();
  BoundInstance(const BoundInstance&) = delete;
  BoundInstance& operator=(const BoundInstance&) = delete;
};

}  // namespace dravolin::testing
