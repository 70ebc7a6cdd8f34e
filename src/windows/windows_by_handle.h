// AddDependHwnd and DelDependHwnd: windows recorded by their handle.
#pragma once

#include <cstdint>

#include "sections/library_state.h"

namespace dravolin {

// DRAVOLIN_OK recorded or already recorded; DRAVOLIN_FAILED section or lock
// unavailable; DRAVOLIN_NULL_WINDOW; DRAVOLIN_WINDOW_TABLE_FULL.
std::int32_t AddDependHwnd(LibraryState& state, WindowHandle window);
// DRAVOLIN_NULL_WINDOW for a null handle, else DRAVOLIN_OK. Works only on a
// view the process holds.
std::int32_t DelDependHwnd(LibraryState& state, WindowHandle window);

}  // namespace dravolin
