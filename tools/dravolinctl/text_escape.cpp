#include "text_escape.h"

#include <cstdio>

namespace ctl {
namespace {

void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

void AppendEscaped(std::string& out, unsigned value) {
  char escaped[8];
  std::snprintf(escaped, sizeof escaped, "\\x%02x", value);
  out += escaped;
}

// One character, decoded, with its controls escaped; false when the bytes
// decode to nothing.
bool AppendCharacter(std::string& out, const char* bytes, int length, const CharacterDecoder& decoder) {
  char32_t codes[4];
  const int n = decoder.Decode(bytes, length, codes, 4);
  if (n <= 0) return false;
  for (int i = 0; i < n && i < 4; ++i) {
    const char32_t code = codes[i];
    if (code == '"' || code == '\\') {
      out += '\\';
      out += static_cast<char>(code);
    } else if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) {
      AppendEscaped(out, static_cast<unsigned>(code));
    } else {
      AppendUtf8(out, code);
    }
  }
  return true;
}

}  // namespace

std::string QuoteDecoded(const std::string& bytes, const CharacterDecoder& decoder) {
  std::string out = "\"";
  for (std::size_t i = 0; i < bytes.size();) {
    const bool pair = decoder.IsLeadByte(static_cast<unsigned char>(bytes[i])) && i + 1 < bytes.size();
    if (pair && AppendCharacter(out, bytes.data() + i, 2, decoder)) {
      i += 2;
      continue;
    }
    if (!AppendCharacter(out, bytes.data() + i, 1, decoder)) AppendEscaped(out, static_cast<unsigned char>(bytes[i]));
    i += 1;
  }
  return out + "\"";
}

}  // namespace ctl
