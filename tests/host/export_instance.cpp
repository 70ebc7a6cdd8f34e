#include "export_instance.h"

#include <cstdlib>

#include "exports/instance.h"

namespace dravolin {
namespace {
LibraryState* g_bound = nullptr;
}  // namespace

LibraryState& Instance() {
  if (g_bound == nullptr) std::abort();  // an export called outside a BoundInstance
  return *g_bound;
}

namespace testing {
BoundInstance::BoundInstance(LibraryState& state) { g_bound = &state; }
BoundInstance::~BoundInstance() { g_bound = nullptr; }
}  // namespace testing

}  // namespace dravolin
