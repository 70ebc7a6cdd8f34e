// National-language support under the process's ANSI code page. Only the
// per-process tables of the match rule ask it, once per character.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dravolin {

class LocaleOs {
 public:
  // Lowers one character: a single byte, or a lead byte and its trail
  // (length 1 or 2). False, with *lowered untouched, when the bytes are no
  // character of the code page (an unassigned pair, a lead byte alone) or
  // when their lower case has no encoding of the same length: such bytes
  // have no lower case of their own and stay as they are.
  virtual bool LowerCharacter(const std::uint8_t* bytes, std::size_t length, std::uint8_t* lowered) = 0;
  virtual bool IsLeadByte(std::uint8_t byte) = 0;

 protected:
  ~LocaleOs() = default;
};

}  // namespace dravolin
