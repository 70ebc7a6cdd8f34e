// The scalar settings of the main section, and the owner names.
#include <cstring>
#include <string>

#include "commands.h"
#include "common/untrusted_fields.h"
#include "dravolin/dravolin.h"

namespace ctl {
namespace {

struct Setting {
  const char* name;
  std::size_t capacity;  // bytes of a text field with its terminator; 0 for a number
  int32_t (*set_text)(const char*);
  int32_t (*get_text)(char*);
  int32_t (*set_int)(int32_t);
  int32_t (*get_int)();
};

int32_t GetDefaultProtect() {
  const MainSegment* main = Q_GetShareData();
  return main != nullptr ? dravolin::Load(main->DefaultProtect) : 0;
}

const Setting kSettings[] = {
    {"piece", 0, nullptr, nullptr, Q_SetPiece, Q_GetPiece},
    {"default-protect", 0, nullptr, nullptr, SetDefaultProtect, GetDefaultProtect},
    {"domain", sizeof(MainSegment::Domain), SetDomain, GetDomain, nullptr, nullptr},
    {"image-path", sizeof(MainSegment::ImagePath), SetImagePath, GetImagePath, nullptr, nullptr},
    {"clipboard-owner", sizeof(MainSegment::ClipboardOwner), Q_SetClipBoardOwner, Q_GetClipBoardOwner, nullptr,
     nullptr},
};

const Setting* FindSetting(const std::string& name) {
  for (const Setting& s : kSettings)
    if (name == s.name) return &s;
  Usage("unknown setting '" + name + "'; the settings are: piece default-protect domain image-path clipboard-owner");
  return nullptr;
}

}  // namespace

int Set(const Args& a, const Options&) {
  if (a.size() != 2) return Usage("usage: set NAME VALUE");
  const Setting* s = FindSetting(a[0]);
  if (s == nullptr) return kExitUsage;
  int32_t result = 0;
  if (s->set_int != nullptr) {
    int32_t value = 0;
    if (!NeedInt32(a[1], s->name, &value)) return kExitUsage;
    NoteIfStateEndsHere();
    result = s->set_int(value);
    if (result == DRAVOLIN_OK) std::printf("%s = %d\n", s->name, static_cast<int>(value));
  } else {
    NoteIfStateEndsHere();
    result = s->set_text(a[1].c_str());
    if (result == DRAVOLIN_OK) std::printf("%s = %s\n", s->name, TextQuoted(a[1]).c_str());
  }
  if (result == DRAVOLIN_OK) return kExitOk;
  if (s->capacity != 0 && a[1].size() >= s->capacity)
    return Failed("set " + a[0], result,
                  "refused: " + std::string(s->name) + " holds at most " + std::to_string(s->capacity - 1) +
                      " characters, and this text has " + std::to_string(a[1].size()));
  return Failed("set " + a[0], result, DravolinResultText(result));
}

int Get(const Args& a, const Options& o) {
  if (a.size() != 1) return Usage("usage: get NAME");
  const Setting* s = FindSetting(a[0]);
  if (s == nullptr) return kExitUsage;
  Report r(o.json);
  if (s->get_int != nullptr) {
    r.Field(s->name, s->get_int());
    return kExitOk;
  }
  char text[4096];
  const int32_t result = s->get_text(text);
  if (result != DRAVOLIN_OK) return Failed("get " + a[0], result, DravolinResultText(result));
  r.Field(s->name, text);
  return kExitOk;
}

void ShowSettings(Report& r) {
  r.BeginObject("settings");
  char text[4096];
  r.Field("piece", Q_GetPiece());
  r.Field("default_protect", GetDefaultProtect());
  for (const Setting& s : kSettings) {
    if (s.get_text == nullptr) continue;
    std::string key = s.name;
    for (char& c : key) c = c == '-' ? '_' : c;
    if (s.get_text(text) == DRAVOLIN_OK) {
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
  if (main == nullptr) {
    r.Null("count");
    r.EndObject();
    return;
  }
  r.Field("count", dravolin::Load(main->OwnerCount));
  r.BeginArray("names");
  const int count = dravolin::ClampedCount(main->OwnerCount, DRAVOLIN_NAME_SLOTS);
  for (int i = 0; i < count; ++i) ShowNameSlot(r, i, main->OwnerNames[i]);
  r.EndArray();
  r.EndObject();
}

int Owner(const Args& a, const Options& o) {
  if (a.size() == 1 && a[0] == "show") {
    Report r(o.json);
    ShowOwners(r);
    return kExitOk;
  }
  if (a.size() == 2 && a[0] == "test") {
    // The test works only on a view this process holds: attach it first.
    if (Q_GetShareData() == nullptr) return Unable("owner test", "the main section cannot be attached");
    const int32_t found = IsOwnerProcessMe(a[1].c_str());
    Report r(o.json);
    r.Flag("owner", found == DRAVOLIN_OWNER_FOUND);
    return found == DRAVOLIN_OWNER_FOUND ? kExitOk : kExitFailed;
  }
  return Usage("usage: owner show | owner test TEXT");
}

}  // namespace ctl
