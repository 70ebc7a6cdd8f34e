// What the tool shows of a text: its bytes decoded from their code page
// and the result quoted for a terminal. Double quotes and backslashes are
// escaped with a backslash, control characters of both ranges (C0, DEL,
// C1) after decoding as \xNN, and a byte that decodes to nothing as \xNN,
// so that nothing another process wrote can steer the terminal. Pure: the
// decoding is the caller's (the system's code page in the tool).
#pragma once

#include <string>

namespace ctl {

// A code page's decoding, one character at a time.
class CharacterDecoder {
 public:
  virtual ~CharacterDecoder() = default;
  // Whether the byte begins a character of two bytes.
  virtual bool IsLeadByte(unsigned char byte) const = 0;
  // The code points of the character `bytes` (1 or 2 of them) make, at
  // most `capacity`; 0 when they make none.
  virtual int Decode(const char* bytes, int length, char32_t* out, int capacity) const = 0;
};

// The text in double quotes, as UTF-8. A lead byte and its trail byte are
// one character; a lead byte that forms none with the next byte is escaped
// alone, and the next byte is read as a character of its own.
std::string QuoteDecoded(const std::string& bytes, const CharacterDecoder& decoder);

}  // namespace ctl
