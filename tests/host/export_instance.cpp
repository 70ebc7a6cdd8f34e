#include "export_instance.h"

#include <cstdlib>

#include "exports/instance.h"

namespace dravolin {

LibraryState& instance::Bind() { std::abort(); }  // an export called outside a BoundInstance

namespace testing {
BoundInstance::BoundInstance(LibraryState& state) { instance::state.store(&state); }
BoundInstance::~BoundInstance() { instance::state.store(nullptr); }
}  // namespace testing

}  // namespace dravolin
