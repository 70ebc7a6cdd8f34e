/*
 * Fills the lowering tables on first use, under one mutex, and publishes them through atomic
 * flags.
 */
#include "common/ansi_case.h"

namespace dravolin {

void AnsiCase::Build() {
  const std::lock_guard<std::mutex> lock(build_);
  // Another thread may have built the tables while this one waited for the lock.
  if (ready_.load(std::memory_order_relaxed)) return;
  for (int b = 0; b < 256; ++b) {
    char c = static_cast<char>(b);
    os_.LowerAnsi(&c, 1);
    lower_[b] = static_cast<std::uint8_t>(c);
    lead_[b] = os_.IsLeadByte(static_cast<std::uint8_t>(b));
    double_byte_ = double_byte_ || lead_[b];
  }
  ready_.store(true, std::memory_order_release);
}

void AnsiCase::BuildRow(std::uint8_t lead) {
  const std::lock_guard<std::mutex> lock(build_);
  if (row_ready_[lead].load(std::memory_order_relaxed)) return;
  for (int trail = 0; trail < 256; ++trail) {
    char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    // Both bytes go in one call: alone, a trail byte of 0x41 would be lowered as the letter A.
    os_.LowerAnsi(pair, 2);
    pairs_[lead][trail][0] = static_cast<std::uint8_t>(pair[0]);
    pairs_[lead][trail][1] = static_cast<std::uint8_t>(pair[1]);
  }
  // Set last, since LowerPair reads the row without the lock once it sees true.
  row_ready_[lead].store(true, std::memory_order_release);
}

}  // namespace dravolin
