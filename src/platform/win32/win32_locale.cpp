// The ANSI code page of the process: lowering and lead bytes.
//
// A character is lowered through Unicode by itself. CharLowerBuffA would
// turn bytes that are no character into the code page's default character,
// so that different texts compared equal; the conversion with
// MB_ERR_INVALID_CHARS tells such bytes apart, and they are kept.
#include <windows.h>

#include "platform/win32/win32_platform.h"

namespace dravolin::win32 {

bool Locale::LowerCharacter(const std::uint8_t* bytes, std::size_t length, std::uint8_t* lowered) {
  if (length == 0 || length > 2) return false;
  const auto* text = reinterpret_cast<const char*>(bytes);
  WCHAR wide[2];
  const int units = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, static_cast<int>(length), wide, 2);
  if (units <= 0) return false;
  CharLowerBuffW(wide, static_cast<DWORD>(units));
  char back[4];
  BOOL used_default = FALSE;
  const int n = WideCharToMultiByte(CP_ACP, 0, wide, units, back, sizeof back, nullptr, &used_default);
  if (n != static_cast<int>(length) || used_default) return false;
  for (std::size_t i = 0; i < length; ++i) lowered[i] = static_cast<std::uint8_t>(back[i]);
  return true;
}

bool Locale::IsLeadByte(std::uint8_t byte) { return IsDBCSLeadByte(byte) != FALSE; }

}  // namespace dravolin::win32
