#include "terminal.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "text_escape.h"

namespace ctl {
namespace {

// The system's ANSI code page, as the tool's texts are written in it.
class AnsiDecoder final : public CharacterDecoder {
 public:
  bool IsLeadByte(unsigned char byte) const override { return IsDBCSLeadByte(byte) != FALSE; }
  int Decode(const char* bytes, int length, char32_t* out, int capacity) const override {
    wchar_t wide[4];
    const int n = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes, length, wide, 4);
    int codes = 0;
    for (int i = 0; i < n && codes < capacity; ++i) {
      char32_t code = wide[i];
      const bool pair = code >= 0xD800 && code <= 0xDBFF && i + 1 < n && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF;
      if (pair) code = 0x10000 + ((code - 0xD800) << 10) + (wide[++i] - 0xDC00);
      out[codes++] = code;
    }
    return codes;
  }
};

bool IsConsole(HANDLE stream) {
  DWORD mode = 0;
  return GetConsoleMode(stream, &mode) != FALSE;
}

void Write(FILE* stream, DWORD which, const std::string& utf8) {
  static const bool console[2] = {IsConsole(GetStdHandle(STD_OUTPUT_HANDLE)),
                                  IsConsole(GetStdHandle(STD_ERROR_HANDLE))};
  const bool to_console = console[which == STD_OUTPUT_HANDLE ? 0 : 1];
  if (!to_console) {
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
    return;
  }
  std::fflush(stream);
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  DWORD written = 0;
  WriteConsoleW(GetStdHandle(which), wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
}

}  // namespace

std::string TextQuoted(const std::string& ansi) {
  static const AnsiDecoder decoder;
  return QuoteDecoded(ansi, decoder);
}

void Out(const std::string& utf8) { Write(stdout, STD_OUTPUT_HANDLE, utf8); }
void Err(const std::string& utf8) { Write(stderr, STD_ERROR_HANDLE, utf8); }

void FlushOrEnd() {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) std::_Exit(0);
}

}  // namespace ctl
