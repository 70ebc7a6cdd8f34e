/*
 * Loads a file's version resource into a fixed block and one string per VersionString.
 * LoadFromFile fetches the whole resource, copies the fixed part, lets FindTranslation choose a
 * language entry, and looks up every string under the path built from that entry. Strings that are
 * not found stay empty, so a true result does not promise any text.
 */
#include "manager/version_info.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>
#include <vector>

namespace dravolin {
namespace {
constexpr std::uint16_t kNeutralLanguage = 0x0000;
constexpr std::uint16_t kEnglish = 0x0009;
}  // namespace

namespace {
// The names of the standard strings, in VersionString order.
constexpr const char* kStringNames[] = {"CompanyName",    "FileDescription",  "FileVersion",  "InternalName",
                                        "LegalCopyright", "OriginalFileName", "ProductName",  "ProductVersion",
                                        "Comments",       "LegalTrademarks",  "PrivateBuild", "SpecialBuild"};
// Names and strings_ are matched by index alone, so a changed order in either list would file
// texts under the wrong string.
static_assert(std::size(kStringNames) == static_cast<std::size_t>(VersionString::kCount), "a name per string");
}  // namespace

void CFileVersionInfo::Reset() {
  std::memset(fixed_info_, 0, sizeof fixed_info_);
  for (std::string& s : strings_) s.clear();
}

// The low 16 bits of an entry are its language, the high 16 its code page. With widen, the low
// byte of the language is enough: 0x0C09 finds entry 0x04B00409, as both end in 09. *entry is left
// alone when nothing matches.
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
  // Runs only after the whole table had no exact match, so a later exact entry wins over an
  // earlier loose one.
  for (std::uint32_t i = 0; i < count; ++i) {
    if ((table[i] & 0xFF) == (language & 0xFF)) {
      *entry = table[i];
      return true;
    }
  }
  return false;
}

bool CFileVersionInfo::LoadFromFile(const char* path) {
  // Comes before anything can fail, so a failed load never shows the previous file's data.
  Reset();
  std::uint32_t handle = 0;
  const std::uint32_t size = os_.VersionInfoSize(path, &handle);
  if (size == 0) return false;
  std::vector<std::uint8_t> block;
  try {
    block.resize(size);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (!os_.VersionInfo(path, handle, size, block.data())) return false;

  const void* value = nullptr;
  std::uint32_t length = 0;
  // With any other length the fixed block keeps the zeros from Reset.
  if (os_.VersionQuery(block.data(), "\\", &value, &length) && length == kFixedInfoBytes)
    std::memcpy(fixed_info_, value, kFixedInfoBytes);

  // Without one whole entry there is no table[0] to fall back on; the load still succeeds, with
  // the strings empty.
  if (!os_.VersionQuery(block.data(), "\\VarFileInfo\\Translation", &value, &length) || length < 4) return true;
  // The table is a copy: its entries are read as 32-bit words whatever its alignment.
  std::vector<std::uint32_t> table(length / 4);
  std::memcpy(table.data(), value, table.size() * 4);
  const auto bytes = static_cast<std::uint32_t>(table.size() * 4);
  const std::uint16_t user = os_.UserDefaultLangId();
  std::uint32_t entry = table[0];
  // From the closest match to the loosest: the user's exact language, its low byte, neutral,
  // English, then the first entry.
  if (!FindTranslation(table.data(), bytes, user, false, &entry) &&
      !FindTranslation(table.data(), bytes, user, true, &entry) &&
      !FindTranslation(table.data(), bytes, kNeutralLanguage, true, &entry) &&
      !FindTranslation(table.data(), bytes, kEnglish, true, &entry))
    entry = table[0];

  char prefix[32];
  // Language comes first, then code page: 0x04B00409 gives "\StringFileInfo\040904B0\", 25
  // characters, which fits the prefix.
  std::snprintf(prefix, sizeof prefix, "\\StringFileInfo\\%04X%04X\\", static_cast<unsigned>(entry & 0xFFFF),
                static_cast<unsigned>(entry >> 16));
  for (std::size_t i = 0; i < std::size(kStringNames); ++i) {
    const std::string query = std::string(prefix) + kStringNames[i];
    if (os_.VersionQuery(block.data(), query.c_str(), &value, &length) && value != nullptr) {
      // The text ends at its zero or at the reported length, whichever is first.
      const char* text = static_cast<const char*>(value);
      // Copied, because value points into block, which is freed on return.
      strings_[i].assign(text, strnlen(text, length));
    }
  }
  return true;
}

}  // namespace dravolin
