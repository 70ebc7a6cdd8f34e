// The boundary between the library and its callers: no exception crosses
// it, and the caller's last error is left as it was. Every export runs its
// body through Guarded, which turns anything thrown into the export's own
// failure value. The operations allocate nothing after attachment, so the
// catch is the last line, not a habit. (The floating-point control words
// need no keeping: nothing in the library changes them.)
#pragma once

#include "platform/last_error.h"

namespace dravolin {

template <typename Result, typename Body>
Result Guarded(Result failure, Body&& body) noexcept {
  const KeptLastError kept;
  try {
    return body();
  } catch (...) {
    return failure;
  }
}

template <typename Body>
void Guarded(Body&& body) noexcept {
  const KeptLastError kept;
  try {
    body();
  } catch (...) {  // NOLINT(bugprone-empty-catch): nothing to report, by contract
  }
}

}  // namespace dravolin
