// The boundary between the library and its callers: no exception crosses
// it. Every export runs its body through Guarded, which turns anything
// thrown into the export's own failure value. The operations allocate
// nothing after attachment, so this is the last line, not a habit.
#pragma once

namespace dravolin {

template <typename Result, typename Body>
Result Guarded(Result failure, Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return failure;
  }
}

template <typename Body>
void Guarded(Body&& body) noexcept {
  try {
    body();
  } catch (...) {  // NOLINT(bugprone-empty-catch): nothing to report, by contract
  }
}

}  // namespace dravolin
