// The ANSI code page of the process: lowering and lead bytes.
#include <windows.h>

#include "platform/win32/win32_platform.h"

namespace dravolin::win32 {

void Locale::LowerAnsi(char* text, std::size_t length) {
  if (length != 0) CharLowerBuffA(text, static_cast<DWORD>(length));
}

bool Locale::IsLeadByte(std::uint8_t byte) { return IsDBCSLeadByte(byte) != FALSE; }

}  // namespace dravolin::win32
