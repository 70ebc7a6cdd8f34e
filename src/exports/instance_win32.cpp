#include <mutex>
#include <new>

#include "exports/instance.h"
#include "platform/win32/win32_platform.h"

namespace dravolin {

namespace {

struct Process {
  win32::System system;
  LibraryState state{system.platform()};
};

}  // namespace

// Built at the first call, in static storage, and never destroyed:
// unloading the library releases nothing, so pointers handed out stay valid
// until the process ends.
LibraryState& instance::Bind() {
  alignas(Process) static unsigned char storage[sizeof(Process)];
  static Process* const process = [] {
    auto* p = new (storage) Process();
    state.store(&p->state, std::memory_order_release);
    return p;
  }();
  return process->state;
}

}  // namespace dravolin
