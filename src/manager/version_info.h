// Reads the version resource of an executable: the fixed record and the
// standard strings of the translation that best suits the user's language.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file_os.h"

namespace dravolin {

class CFileVersionInfo {
 public:
  explicit CFileVersionInfo(FileOs& os) : os_(os) { Reset(); }

  void Reset();
  // 1 when the file's version resource was read, else 0 (all fields empty).
  int LoadFromFile(const char* path);
  std::string GetProductVersion() const { return ProductVersion; }

  // The first entry of the table whose language equals `language`; with
  // widen, then the first whose low 8 bits (the primary language) equal it.
  static bool FindTranslation(const std::uint32_t* table, std::uint32_t length_bytes, std::uint16_t language,
                              bool widen, std::uint32_t* entry);

  std::uint8_t FixedInfo[52];  // VS_FIXEDFILEINFO; all zero when absent
  std::string CompanyName, FileDescription, FileVersion, InternalName, LegalCopyright, OriginalFileName, ProductName,
      ProductVersion, Comments, LegalTrademarks, PrivateBuild, SpecialBuild;

 private:
  FileOs& os_;
};

}  // namespace dravolin
