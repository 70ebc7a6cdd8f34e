// The forms dravolinctl writes values in, for scripts: the version of its
// JSON shapes, texts as JSON strings and window handles as hexadecimal,
// and the readers of those forms. Pure: it builds anywhere.
#pragma once

#include <cstdint>
#include <string>

namespace ctl {

// The version of the JSON shapes, the first field of every document and
// event: raised when a key changes its meaning or goes.
constexpr int kJsonFormat = 1;

// A text for JSON: quoted, every byte outside printable ASCII as \u00XX, so
// that the bytes of any code page come back as they were.
std::string JsonQuoted(const std::string& text);

// A 32-bit value as 0x and eight hexadecimal digits, and back (exactly that
// form, either case).
std::string Hex32(std::uint32_t value);
bool ParseHex32(const std::string& text, std::uint32_t* out);

}  // namespace ctl
