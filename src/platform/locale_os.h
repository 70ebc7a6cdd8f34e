// National-language support under the process's ANSI code page. Only the
// per-process tables of the match rule ask it, once per byte value.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dravolin {

class LocaleOs {
 public:
  // Lowers text in place, a double-byte character as one unit.
  virtual void LowerAnsi(char* text, std::size_t length) = 0;
  virtual bool IsLeadByte(std::uint8_t byte) = 0;

 protected:
  ~LocaleOs() = default;
};

}  // namespace dravolin
