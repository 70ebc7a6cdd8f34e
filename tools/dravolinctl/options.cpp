// The option block.
#include <windows.h>

#include <string>

#include "commands.h"
#include "dravolin/dravolin.h"
#include "library.h"
#include "manager/options.h"
#include "manager/registry_store.h"

namespace ctl {
namespace {

constexpr int32_t kReset = dravolin::kResetOption;
constexpr int32_t kPersisted = dravolin::kPersistedOption;

// Option 1012 as the registry holds it, read without creating the key and
// without asking the manager (status must not start anything).
void ShowPersisted(Report& r) {
  const std::string key_text = std::to_string(kPersisted);
  const char* key_name = key_text.c_str();
  dravolin::RegistryOs& registry = Lib().os().registry;
  dravolin::RegKey key = 0;
  const dravolin::RegKey root = registry.RootKey(dravolin::RegRoot::kLocalMachine);
  if (registry.OpenRegKey(root, DRAVOLIN_PERSISTED_KEY, KEY_READ, &key) != 0) {
    r.Null(key_name);
    return;
  }
  const dravolin::UniqueRegKey owned = dravolin::OwnKey(registry, key);
  int32_t value = 0;
  std::uint32_t size = sizeof value;
  if (registry.QueryRegValue(owned.get(), DRAVOLIN_PERSISTED_VALUE, &value, &size) != 0) {
    r.Null(key_name);
  } else {
    r.Field(key_name, value);
  }
}

}  // namespace

// Lists the codes in rising order, each under its decimal number as the key. Two codes are kept
// away from Q_GetProtect: 1003 is an action with no value to show, and 1012 is read from the
// registry by ShowPersisted.
void ShowOptions(Report& r) {
  r.BeginObject("options");
  for (int32_t code = dravolin::kFirstOptionCode; code <= dravolin::kLastOptionCode; ++code) {
    if (code == kReset) continue;
    if (code == kPersisted) {
      ShowPersisted(r);
      continue;
    }
    r.Field(std::to_string(code).c_str(), Q_GetProtect(code));
  }
  r.EndObject();
}

namespace {

// The reset is all or nothing: with a writer lock held elsewhere nothing
// changes, and the section is not all zero.
int ReportReset() {
  const auto* bytes = reinterpret_cast<const unsigned char*>(Q_GetShareData());
  bool reset = true;
  for (std::size_t i = 0; i < sizeof(MainSegment) && reset; ++i) reset = bytes[i] == 0;
  if (!reset)
    return Unable("option set " + std::to_string(kReset), "a writer lock is held by a hung process: nothing was reset");
  Out("reset\n");
  return kExitOk;
}

}  // namespace

// The value under the code in decimal, as `option list` names it.
int GetOption(const CodeValues& v) {
  Report r(v.json);
  r.Field(std::to_string(v.code).c_str(),
          Q_GetProtect(v.code));  // the persisted option may ask the manager, and start it
  return kExitOk;
}

int SetOption(const OptionSetValues& v) {
  const int32_t code = v.code;
  const int32_t value = v.value;
  if (code == kReset && !v.confirm)
    return Usage(std::to_string(kReset) +
                 " zero-fills the main and document-protection sections: every protected process and window, the "
                 "except list, the owner names, the settings and options, and the document-protection processes, "
                 "lists, path and policies (the inject and clipboard lists and the admin log stay). Repeat with "
                 "--confirm");
  // The persisted option lives in the registry, not in a section.
  const SectionWrite main(dravolin::kMainSection);
  const SectionWrite document(dravolin::kQmvSection);
  if (Q_GetShareData() == nullptr) return Unable("option set", "the main section cannot be attached");
  Q_SetProtect(code, value);  // it has no result
  if (code == kReset) {
    const int result = ReportReset();
    if (result == kExitOk) main.Done(), document.Done();
    return result;
  }
  if (code != kPersisted && Q_GetProtect(code) != value && code != dravolin::kSwitchOption)
    return Unable("option set", "the value did not stick (Q_SetProtect has no result)");
  Out(std::to_string(code) + " set to " + std::to_string(value) + "\n");
  if (code != kPersisted) main.Done();
  return kExitOk;
}

}  // namespace ctl
