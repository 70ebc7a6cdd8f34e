// The locale of a simulated process: code pages 1252 and 932.
#include "platform/sim/sim_os.h"

namespace dravolin::sim {
namespace {

bool IsLead932(std::uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool IsTrail932(std::uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }
bool IsSingle932(std::uint8_t b) { return !IsLead932(b) && b != 0x80 && b != 0xA0 && b < 0xFD; }

}  // namespace

bool SimLocale::IsLeadByte(std::uint8_t b) {
  kernel_.Hit();
  kernel_.NoteCall();
  ++calls;
  return kernel_.code_page == 932 && IsLead932(b);
}

bool SimLocale::LowerCharacter(const std::uint8_t* bytes, std::size_t length, std::uint8_t* lowered) {
  kernel_.Hit();
  kernel_.NoteCall();
  ++calls;
  const bool dbcs = kernel_.code_page == 932;
  if (length == 2) {
    if (!dbcs || !IsLead932(bytes[0]) || !IsTrail932(bytes[1])) return false;
    const bool capital = bytes[0] == 0x82 && bytes[1] >= 0x60 && bytes[1] <= 0x79;
    lowered[0] = bytes[0];
    lowered[1] = static_cast<std::uint8_t>(capital ? bytes[1] + 0x21 : bytes[1]);
    return true;
  }
  const std::uint8_t b = bytes[0];
  if (length != 1 || (dbcs && !IsSingle932(b))) return false;
  const bool ascii_capital = b >= 'A' && b <= 'Z';
  const bool latin1_capital = !dbcs && b >= 0xC0 && b <= 0xDE && b != 0xD7;
  lowered[0] = static_cast<std::uint8_t>(ascii_capital || latin1_capital ? b + 32 : b);
  return true;
}

}  // namespace dravolin::sim
