// The one per-process state behind the exports. The DLL defines it over the
// real system (instance_win32.cpp); host tests bind it to a simulated process.
#pragma once

#include "sections/library_state.h"

namespace dravolin {

LibraryState& Instance();

}  // namespace dravolin
