#include "terminal.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace ctl {
namespace {

void AppendUtf8(std::string& out, unsigned code) {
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

// One character of the text, decoded: its code points appended to `out`
// with the controls escaped. False when the bytes decode to nothing.
bool AppendCharacter(std::string& out, const char* bytes, int length) {
  wchar_t wide[4];
  const int n = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes, length, wide, 4);
  if (n <= 0) return false;
  for (int i = 0; i < n; ++i) {
    unsigned code = wide[i];
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < n) code = 0x10000 + ((code - 0xD800) << 10) + (wide[++i] - 0xDC00);
    if (code == '"' || code == '\\') {
      out += '\\';
      out += static_cast<char>(code);
    } else if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) {
      AppendEscaped(out, code);
    } else {
      AppendUtf8(out, code);
    }
  }
  return true;
}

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

// A lead byte and its trail byte are one character; a lead byte that
// forms none with the next byte is escaped alone, and the next byte is read
// as a character of its own.
std::string TextQuoted(const std::string& ansi) {
  std::string out = "\"";
  for (std::size_t i = 0; i < ansi.size();) {
    const bool pair = IsDBCSLeadByte(static_cast<BYTE>(ansi[i])) && i + 1 < ansi.size();
    if (pair && AppendCharacter(out, ansi.data() + i, 2)) {
      i += 2;
      continue;
    }
    if (!AppendCharacter(out, ansi.data() + i, 1)) AppendEscaped(out, static_cast<unsigned char>(ansi[i]));
    i += 1;
  }
  return out + "\"";
}

void Out(const std::string& utf8) { Write(stdout, STD_OUTPUT_HANDLE, utf8); }
void Err(const std::string& utf8) { Write(stderr, STD_ERROR_HANDLE, utf8); }

void FlushOrEnd() {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) std::_Exit(0);
}

}  // namespace ctl
