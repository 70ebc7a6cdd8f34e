// The scalar settings of the main section, and the owner names.
#include <cstring>
#include <string>

#include "commands.h"
#include "common/untrusted_fields.h"
#include "dravolin/dravolin.h"
#include "setting_table.h"

namespace ctl {

int SetSetting(const SetSettingValues& v) {
  const Setting& s = SettingOf(v.name);
  const std::string& text = v.value;
  std::int64_t value = 0;
  if (s.set_int != nullptr && !ParseNumberInRange(text, INT32_MIN, INT32_MAX, &value))
    return Usage(TextQuoted(text) + " is not a valid " + s.name +
                 " (a 32-bit signed integer, decimal or 0x-hexadecimal)");
  const SectionWrite write(dravolin::kMainSection);
  const int32_t result = s.set_int != nullptr ? s.set_int(static_cast<int32_t>(value)) : s.set_text(text.c_str());
  if (result == DRAVOLIN_OK) {
    Out(std::string(s.name) + " = " + (s.set_int != nullptr ? std::to_string(value) : TextQuoted(text)) + "\n");
    write.Done();
    return kExitOk;
  }
  if (s.capacity != 0 && text.size() >= s.capacity)
    return Failed("set " + v.name, result,
                  "refused: " + std::string(s.name) + " holds at most " + std::to_string(s.capacity - 1) +
                      " bytes, and this text has " + std::to_string(text.size()) + " bytes");
  return Failed("set " + v.name, result, DravolinResultText(result));
}

// The value under the setting's own key, as `status` names it.
int GetSetting(const SettingValues& v) {
  const Setting& s = SettingOf(v.name);
  const std::string key = SettingKey(s);
  if (s.get_int != nullptr) {
    Report r(v.json);
    r.Field(key.c_str(), s.get_int());
    return kExitOk;
  }
  char text[4096];
  const int32_t result = s.get_text(text);
  if (result != DRAVOLIN_OK) return Failed("get " + v.name, result, DravolinResultText(result));
  Report r(v.json);
  r.Field(key.c_str(), text);
  return kExitOk;
}

void ShowSettings(Report& r) {
  r.BeginObject("settings");
  char text[4096];
  for (const Setting& s : Settings()) {
    const std::string key = SettingKey(s);
    if (s.get_int != nullptr) {
      r.Field(key.c_str(), s.get_int());
    } else if (s.get_text(text) == DRAVOLIN_OK) {
      r.Field(key.c_str(), text);
    } else {
      r.Null(key.c_str());
    }
  }
  r.EndObject();
}

void ShowOwners(Report& r) {
  const MainSegment* main = Q_GetShareData();
  r.BeginObject("owners");
  // An unattached section gives a null count and no "names" array, which differs from an attached
  // section with no owners.
  if (main == nullptr) {
    r.Null("count");
    r.EndObject();
    return;
  }
  // Shows the count as stored, while the loop below uses the clamped one. A count beyond
  // DRAVOLIN_NAME_SLOTS is therefore visible here but never leads past the end of the array.
  r.Field("count", dravolin::Load(main->OwnerCount));
  r.BeginArray("names");
  const int count = dravolin::ClampedCount(main->OwnerCount, DRAVOLIN_NAME_SLOTS);
  for (int i = 0; i < count; ++i) ShowNameSlot(r, i, main->OwnerNames[i]);
  r.EndArray();
  r.EndObject();
}

int ShowOwnerNames(const JsonValues& v) {
  Report r(v.json);
  ShowOwners(r);
  return kExitOk;
}

int TestOwner(const TextValues& v) {
  // The test works only on a view this process holds: attach it first.
  if (Q_GetShareData() == nullptr) return Unable("owner test", "the main section cannot be attached");
  const int32_t found = IsOwnerProcessMe(v.text.c_str());
  Report r(v.json);
  r.Flag("owner", found == DRAVOLIN_OWNER_FOUND);
  return found == DRAVOLIN_OWNER_FOUND ? kExitOk : kExitFailed;
}

}  // namespace ctl
