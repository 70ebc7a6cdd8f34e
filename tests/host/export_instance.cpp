#include "export_instance.h"

#include <cstdlib>

#include "exports/instance.h"

namespace dravolin {

std::atomic<LibraryState*> instance::state{nullptr};
std::atomic<InstanceClock*> instance::clock{nullptr};

LibraryState& instance::Bind() { std::abort(); }  // an export called outside a BoundInstance

namespace testing {
BoundInstance::BoundInstance(LibraryState& state) {
  instance::clock.store(&state.os().processes);
  instance::state.store(&state);
}
BoundInstance::~BoundInstance() {
  instance::state.store(nullptr);
  instance::clock.store(nullptr);
}
}  // namespace testing

}  // namespace dravolin
