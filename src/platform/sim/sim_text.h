// Small text helpers of the simulated machine.
#pragma once

#include <cctype>
#include <cstring>
#include <string>

namespace dravolin::sim {

inline std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Copies s with its terminator into a buffer; false when it does not fit.
inline bool CopyOut(const std::string& s, char* buffer, std::size_t capacity) {
  if (s.size() + 1 > capacity) return false;
  std::memcpy(buffer, s.c_str(), s.size() + 1);
  return true;
}

}  // namespace dravolin::sim
