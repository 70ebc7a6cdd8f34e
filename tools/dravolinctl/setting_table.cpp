#include "setting_table.h"

#include "common/untrusted_fields.h"
#include "dravolin/dravolin.h"

namespace ctl {
namespace {

// No export reads it: the tool reads the field of its own view.
std::int32_t GetDefaultProtect() {
  const MainSegment* main = Q_GetShareData();
  return main != nullptr ? dravolin::Load(main->DefaultProtect) : 0;
}

}  // namespace

const std::vector<Setting>& Settings() {
  static const std::vector<Setting> settings = {
      {"piece", 0, nullptr, nullptr, Q_SetPiece, Q_GetPiece},
      {"default-protect", 0, nullptr, nullptr, SetDefaultProtect, GetDefaultProtect},
      {"domain", sizeof(MainSegment::Domain), SetDomain, GetDomain, nullptr, nullptr},
      {"image-path", sizeof(MainSegment::ImagePath), SetImagePath, GetImagePath, nullptr, nullptr},
      {"clipboard-owner", sizeof(MainSegment::ClipboardOwner), Q_SetClipBoardOwner, Q_GetClipBoardOwner, nullptr,
       nullptr},
  };
  return settings;
}

const Setting& SettingOf(const std::string& name) {
  for (const Setting& s : Settings())
    if (name == s.name) return s;
  return Settings().front();
}

const std::vector<std::string>& SettingNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all;
    for (const Setting& s : Settings()) all.emplace_back(s.name);
    return all;
  }();
  return names;
}

std::string SettingKey(const Setting& setting) {
  std::string key = setting.name;
  for (char& c : key) c = c == '-' ? '_' : c;
  return key;
}

}  // namespace ctl
