// AddDependHwnd and DelDependHwnd: windows recorded by their handle.
#pragma once

#include <cstdint>

#include "library_state.h"

namespace dravolin {

// 0 recorded or already recorded; 1 section unavailable; 100 null handle;
// 105 table full.
std::int32_t AddDependHwnd(LibraryState& state, WindowHandle window);
// 100 for a null handle, else 0. Works only on a view the process holds.
std::int32_t DelDependHwnd(LibraryState& state, WindowHandle window);

}  // namespace dravolin
