// The locale of a simulated process: code pages 1252 and 932.
#include "platform/sim/sim_os.h"

namespace dravolin::sim {

bool SimLocale::IsLeadByte(std::uint8_t b) {
  kernel_.Hit();
  kernel_.NoteCall();
  ++calls;
  return kernel_.code_page == 932 && ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC));
}

void SimLocale::LowerAnsi(char* text, std::size_t length) {
  kernel_.Hit();
  kernel_.NoteCall();
  ++calls;
  for (std::size_t i = 0; i < length; ++i) {
    auto b = static_cast<std::uint8_t>(text[i]);
    // The range test is made here and not through IsLeadByte, so that lowering a text counts as
    // one call however many bytes it has.
    if (kernel_.code_page == 932 && ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC))) {
      // Together with the loop's own step this passes the trail byte, which may look like an ASCII
      // capital: 0x83 0x41 stays unchanged.
      ++i;
      continue;
    }
    const bool ascii_capital = b >= 'A' && b <= 'Z';
    const bool latin1_capital = kernel_.code_page == 1252 && b >= 0xC0 && b <= 0xDE && b != 0xD7;
    if (ascii_capital || latin1_capital) b = static_cast<std::uint8_t>(b + 32);
    text[i] = static_cast<char>(b);
  }
}

}  // namespace dravolin::sim
