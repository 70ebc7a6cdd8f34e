// What the tool shows of a text another process wrote: nothing in it can
// reach the terminal as a control character, whatever its bytes, and a
// byte that is no character is shown as its value.
#include <gtest/gtest.h>

#include <string>

#include "latin1_decoder.h"
#include "text_escape.h"

namespace ctl {
namespace {

// Bytes 00-7F are ASCII, A1-DF one character each (U+FF61 on), 81-9F lead
// a pair whose trail is 40-7E or 80-FC (U+20000 on, beyond the BMP), and
// 80, A0 and E0-FF are no character: a double-byte code page's shape.
class DoubleByte final : public CharacterDecoder {
 public:
  bool IsLeadByte(unsigned char b) const override { return b >= 0x81 && b <= 0x9F; }
  int Decode(const char* bytes, int length, char32_t* out, int) const override {
    const auto b = static_cast<unsigned char>(bytes[0]);
    if (length == 2) {
      const auto t = static_cast<unsigned char>(bytes[1]);
      if (!IsLeadByte(b) || t < 0x40 || t == 0x7F || t > 0xFC) return 0;
      out[0] = 0x20000 + (b - 0x81) * 0x100 + t;
      return 1;
    }
    if (b < 0x80) return out[0] = b, 1;
    if (b >= 0xA1 && b <= 0xDF) return out[0] = 0xFF61 + (b - 0xA1), 1;
    return 0;
  }
};

using Latin1 = testing::Latin1Decoder;

TEST(TextEscape, ControlsQuotesAndNonCharactersAreEscaped) {
  const DoubleByte dbcs;
  const Latin1 latin1;
  struct Case {
    const CharacterDecoder& decoder;
    std::string bytes;
    const char* shown;
  };
  const Case cases[] = {
      {latin1, "a.exe", "\"a.exe\""},
      {latin1, "say \"hi\" C:\\x", "\"say \\\"hi\\\" C:\\\\x\""},
      {latin1, "\x1B[31m", "\"\\x1b[31m\""},  // an escape sequence stays text
      {latin1, std::string("a\0b", 3), "\"a\\x00b\""},
      {latin1, "\x7F", "\"\\x7f\""},
      {latin1,
       "\x9B"
       "2J",
       "\"\\x9b2J\""},  // the C1 control sequence introducer
      {latin1, "\xA0\xE9\xFF", "\"\xC2\xA0\xC3\xA9\xC3\xBF\""},
      {dbcs, "\xB1", "\"\xEF\xBD\xB1\""},
      {dbcs, "\x81\x40", "\"\xF0\xA0\x81\x80\""},  // a pair, beyond the BMP: four bytes of UTF-8
      {dbcs, "\x81", "\"\\x81\""},                 // a lead byte at the end
      {dbcs, "\x81\x20", "\"\\x81 \""},            // a lead byte with no trail: alone, the next byte read anew
      {dbcs, "\x81\"", "\"\\x81\\\"\""},
      {dbcs, "\x81\x7F\x81\x40", "\"\\x81\\x7f\xF0\xA0\x81\x80\""},
      {dbcs, "\x80\xA0\xFF", "\"\\x80\\xa0\\xff\""},
  };
  for (const Case& c : cases) EXPECT_EQ(QuoteDecoded(c.bytes, c.decoder), c.shown) << c.shown;
}

// Whether text is UTF-8 with no control character of either range in it
// and no quote or backslash that is not escaped.
bool SafeForATerminal(const std::string& shown) {
  if (shown.size() < 2 || shown.front() != '"' || shown.back() != '"') return false;
  for (std::size_t i = 1; i + 1 < shown.size();) {
    const auto c = static_cast<unsigned char>(shown[i]);
    if (c < 0x20 || c == 0x7F) return false;
    if (c == '\\') {
      const char next = shown[i + 1];
      if (next != '"' && next != '\\' && next != 'x') return false;
      i += 2;
      continue;
    }
    if (c == '"') return false;
    int length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    if (length == 0 || i + static_cast<std::size_t>(length) >= shown.size()) return false;
    for (int k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(shown[i + k]) & 0xC0) != 0x80) return false;
    if (c == 0xC2 && static_cast<unsigned char>(shown[i + 1]) < 0xA0) return false;  // C1: U+0080 to U+009F
    i += static_cast<std::size_t>(length);
  }
  return true;
}

// Every byte alone, and every pair of bytes, in both code pages.
TEST(TextEscape, NoByteSequenceReachesTheTerminalAsAControl) {
  const DoubleByte dbcs;
  const Latin1 latin1;
  const CharacterDecoder* decoders[] = {&dbcs, &latin1};
  for (const CharacterDecoder* decoder : decoders) {
    int unsafe = 0;
    for (int a = 0; a < 256; ++a) {
      for (int b = -1; b < 256; ++b) {
        std::string bytes(1, static_cast<char>(a));
        if (b >= 0) bytes += static_cast<char>(b);
        const std::string shown = QuoteDecoded(bytes, *decoder);
        if (!SafeForATerminal(shown) && ++unsafe < 5) ADD_FAILURE() << a << " " << b << ": " << shown;
      }
    }
    EXPECT_EQ(unsafe, 0);
  }
}

}  // namespace
}  // namespace ctl
