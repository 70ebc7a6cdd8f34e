#include "manager/version_info.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace dravolin {
namespace {
constexpr std::uint32_t kFixedInfoBytes = 52;  // sizeof(VS_FIXEDFILEINFO)
constexpr std::uint16_t kNeutralLanguage = 0x0000;
constexpr std::uint16_t kEnglish = 0x0009;
}  // namespace

void CFileVersionInfo::Reset() {
  std::memset(FixedInfo, 0, sizeof FixedInfo);
  for (std::string* s :
       {&CompanyName, &FileDescription, &FileVersion, &InternalName, &LegalCopyright, &OriginalFileName, &ProductName,
        &ProductVersion, &Comments, &LegalTrademarks, &PrivateBuild, &SpecialBuild})
    s->clear();
}

bool CFileVersionInfo::FindTranslation(const std::uint32_t* table, std::uint32_t length_bytes, std::uint16_t language,
                                       bool widen, std::uint32_t* entry) {
  const std::uint32_t count = length_bytes / 4;
  for (std::uint32_t i = 0; i < count; ++i) {
    if ((table[i] & 0xFFFF) == language) {
      *entry = table[i];
      return true;
    }
  }
  if (!widen) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    if ((table[i] & 0xFF) == (language & 0xFF)) {
      *entry = table[i];
      return true;
    }
  }
  return false;
}

int CFileVersionInfo::LoadFromFile(const char* path) {
  Reset();
  std::uint32_t handle = 0;
  const std::uint32_t size = os_.VersionInfoSize(path, &handle);
  if (size == 0) return 0;
  std::vector<std::uint8_t> block;
  try {
    block.resize(size);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  if (!os_.VersionInfo(path, handle, size, block.data())) return 0;

  const void* value = nullptr;
  std::uint32_t length = 0;
  if (os_.VersionQuery(block.data(), "\\", &value, &length) && length == kFixedInfoBytes)
    std::memcpy(FixedInfo, value, kFixedInfoBytes);

  if (!os_.VersionQuery(block.data(), "\\VarFileInfo\\Translation", &value, &length) || length < 4) return 1;
  // The table is a copy: its entries are read as 32-bit words whatever its alignment.
  std::vector<std::uint32_t> table(length / 4);
  std::memcpy(table.data(), value, table.size() * 4);
  const auto bytes = static_cast<std::uint32_t>(table.size() * 4);
  const std::uint16_t user = os_.UserDefaultLangId();
  std::uint32_t entry = table[0];
  if (!FindTranslation(table.data(), bytes, user, false, &entry) &&
      !FindTranslation(table.data(), bytes, user, true, &entry) &&
      !FindTranslation(table.data(), bytes, kNeutralLanguage, true, &entry) &&
      !FindTranslation(table.data(), bytes, kEnglish, true, &entry))
    entry = table[0];

  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "\\StringFileInfo\\%04X%04X\\", static_cast<unsigned>(entry & 0xFFFF),
                static_cast<unsigned>(entry >> 16));
  struct Named {
    const char* name;
    std::string* field;
  } const strings[] = {
      {"CompanyName", &CompanyName},
      {"FileDescription", &FileDescription},
      {"FileVersion", &FileVersion},
      {"InternalName", &InternalName},
      {"LegalCopyright", &LegalCopyright},
      {"OriginalFileName", &OriginalFileName},
      {"ProductName", &ProductName},
      {"ProductVersion", &ProductVersion},
      {"Comments", &Comments},
      {"LegalTrademarks", &LegalTrademarks},
      {"PrivateBuild", &PrivateBuild},
      {"SpecialBuild", &SpecialBuild},
  };
  for (const Named& s : strings) {
    const std::string query = std::string(prefix) + s.name;
    if (os_.VersionQuery(block.data(), query.c_str(), &value, &length) && value != nullptr) {
      // The text ends at its zero or at the reported length, whichever is first.
      const char* text = static_cast<const char*>(value);
      s.field->assign(text, strnlen(text, length));
    }
  }
  return 1;
}

}  // namespace dravolin
