// The code page of the tool's host tests: every byte is the code point of
// its value (Latin-1), one character each.
#pragma once

#include "text_escape.h"

namespace ctl::testing {

class Latin1Decoder final : public CharacterDecoder {
 public:
  bool IsLeadByte(unsigned char) const override { return false; }
  int Decode(const char* bytes, int, char32_t* out, int) const override {
    out[0] = static_cast<unsigned char>(bytes[0]);
    return 1;
  }
};

}  // namespace ctl::testing
