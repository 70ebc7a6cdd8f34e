// The one answer of every index search that found nothing.
#pragma once

namespace dravolin {

constexpr int kNotFound = -1;

}  // namespace dravolin
