#include "common/ansi_case.h"

namespace dravolin {

// A byte that is no character (in a double-byte code page, a lead byte
// alone) has no lower case: it stays as it is.
void AnsiCase::Build() {
  const std::lock_guard<std::mutex> lock(build_);
  if (ready_.load(std::memory_order_relaxed)) return;
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    lead_[b] = os_.IsLeadByte(byte);
    double_byte_ = double_byte_ || lead_[b];
    std::uint8_t lowered = byte;
    if (lead_[b] || !os_.LowerCharacter(&byte, 1, &lowered)) lowered = byte;
    lower_[b] = lowered;
  }
  ready_.store(true, std::memory_order_release);
}

// A lead byte with a trail that makes no character keeps both bytes.
void AnsiCase::BuildRow(std::uint8_t lead) {
  const std::lock_guard<std::mutex> lock(build_);
  if (row_ready_[lead].load(std::memory_order_relaxed)) return;
  for (int trail = 0; trail < 256; ++trail) {
    const std::uint8_t pair[2] = {lead, static_cast<std::uint8_t>(trail)};
    std::uint8_t* lowered = pairs_[lead][trail];
    if (!os_.LowerCharacter(pair, 2, lowered)) {
      lowered[0] = pair[0];
      lowered[1] = pair[1];
    }
  }
  row_ready_[lead].store(true, std::memory_order_release);
}

}  // namespace dravolin
