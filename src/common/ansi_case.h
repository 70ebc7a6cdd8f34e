// Lower-case mapping under the process's ANSI code page, as tables.
//
// The platform lowers a text character by character, a double-byte
// character as one unit. Asking it once per byte of every text of every
// list would cost more than the whole comparison, so each process asks it
// once per single byte (at first use) and once per trail byte of each lead
// byte that a text actually contains (at that lead byte's first use). The
// tables then give the same lowering with no call and no allocation. Bytes
// that are no character (an unassigned pair, a lead byte alone at the end)
// have no lower case and stay as they are.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/locale_os.h"

namespace dravolin {

class AnsiCase {
 public:
  explicit AnsiCase(LocaleOs& os) : os_(os) {}
  AnsiCase(const AnsiCase&) = delete;
  AnsiCase& operator=(const AnsiCase&) = delete;

  // Builds the single-byte tables on the first call; any thread.
  void Prepare() {
    if (!ready_.load(std::memory_order_acquire)) Build();
  }
  // After Prepare():
  bool double_byte() const { return double_byte_; }
  std::uint8_t Lower(std::uint8_t byte) const { return lower_[byte]; }
  // The single-byte table itself, for loops that keep it in a register.
  const std::uint8_t* LowerTable() const { return lower_; }
  bool IsLead(std::uint8_t byte) const { return lead_[byte]; }
  // The two bytes of a lead byte and its trail byte, lowered as one unit.
  const std::uint8_t* LowerPair(std::uint8_t lead, std::uint8_t trail) {
    if (!row_ready_[lead].load(std::memory_order_acquire)) BuildRow(lead);
    return pairs_[lead][trail];
  }

 private:
  void Build();
  void BuildRow(std::uint8_t lead);

  LocaleOs& os_;
  std::mutex build_;
  std::atomic<bool> ready_{false};
  bool double_byte_ = false;
  std::uint8_t lower_[256] = {};
  bool lead_[256] = {};
  std::atomic<bool> row_ready_[256] = {};
  std::uint8_t pairs_[256][256][2] = {};  // 128 KB, of which only used lead rows are touched
};

}  // namespace dravolin
