// Reads the version resource of an executable: the fixed record and the
// standard strings of the translation that best suits the user's language.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file_os.h"

namespace dravolin {

// The standard strings of a version resource, in the order they are read.
enum class VersionString {
  kCompanyName,
  kFileDescription,
  kFileVersion,
  kInternalName,
  kLegalCopyright,
  kOriginalFileName,
  kProductName,
  kProductVersion,
  kComments,
  kLegalTrademarks,
  kPrivateBuild,
  kSpecialBuild,
  kCount
};

class CFileVersionInfo {
 public:
  static constexpr std::size_t kFixedInfoBytes = 52;  // sizeof(VS_FIXEDFILEINFO)

  explicit CFileVersionInfo(FileOs& os) : os_(os) { Reset(); }

  void Reset();
  // True when the file's version resource was read; else every field is empty.
  bool LoadFromFile(const char* path);
  std::string GetProductVersion() const { return Get(VersionString::kProductVersion); }
  const std::string& Get(VersionString which) const { return strings_[static_cast<std::size_t>(which)]; }
  // VS_FIXEDFILEINFO as read; all zero when absent.
  const std::uint8_t (&FixedInfo() const)[kFixedInfoBytes] { return fixed_info_; }

  // The first entry of the table whose language equals `language`; with
  // widen, then the first whose low 8 bits (the primary language) equal it.
  static bool FindTranslation(const std::uint32_t* table, std::uint32_t length_bytes, std::uint16_t language,
                              bool widen, std::uint32_t* entry);

 private:
  FileOs& os_;
  std::uint8_t fixed_info_[kFixedInfoBytes];
  std::string strings_[static_cast<std::size_t>(VersionString::kCount)];
};

}  // namespace dravolin
