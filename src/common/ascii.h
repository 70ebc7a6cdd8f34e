// ASCII-only case folding, for comparisons that must not depend on the
// process's code page: registry names, file paths, log keys.
#pragma once

namespace dravolin {

constexpr char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

// Equal length and equal bytes once A-Z are folded to a-z.
inline bool EqualsIgnoringAsciiCase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b)
    if (FoldAscii(*a) != FoldAscii(*b)) return false;
  return *a == *b;
}

}  // namespace dravolin
