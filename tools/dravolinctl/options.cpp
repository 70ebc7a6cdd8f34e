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

// Both ends of the range are valid codes.
bool IsOption(int32_t code) { return code >= dravolin::kFirstOptionCode && code <= dravolin::kLastOptionCode; }

// Option 1012 as the registry holds it, read without creating the key and
// without asking the manager (status must not start anything).
void ShowPersisted(Report& r) {
  dravolin::RegistryOs& registry = Lib().os().registry;
  dravolin::RegKey key = 0;
  const dravolin::RegKey root = registry.RootKey(dravolin::RegRoot::kLocalMachine);
  // A key that is absent or cannot be opened gives null, not 0, so a reader can tell "nothing
  // stored" from a stored zero.
  if (registry.OpenRegKey(root, DRAVOLIN_PERSISTED_KEY, KEY_READ, &key) != 0) {
    r.Null("1012");
    return;
  }
  const dravolin::UniqueRegKey owned = dravolin::OwnKey(registry, key);
  int32_t value = 0;
  // Goes in as the room available in value, which is 4 bytes.
  std::uint32_t size = sizeof value;
  if (registry.QueryRegValue(owned.get(), DRAVOLIN_PERSISTED_VALUE, &value, &size) != 0) {
    r.Null("1012");
  } else {
    r.Field("1012", value);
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

// The 1003 reset is all or nothing: with a writer lock held elsewhere
// nothing changes, and the section is not all zero.
int ReportReset() {
  // SetOption calls this only after an attach has succeeded, which is why the pointer is not
  // tested again here.
  const auto* bytes = reinterpret_cast<const unsigned char*>(Q_GetShareData());
  bool reset = true;
  // The scan stops at the first byte that is not zero. The bytes are the evidence because
  // Q_SetProtect reports nothing itself.
  for (std::size_t i = 0; i < sizeof(MainSegment) && reset; ++i) reset = bytes[i] == 0;
  if (!reset) return Unable("option set 1003", "a writer lock is held by a hung process: nothing was reset");
  std::printf("reset\n");
  return kExitOk;
}

// Checks the value, then the confirmation, and only then touches the section. The value is parsed
// for 1003 too, so that command needs a number as well as --confirm.
int SetOption(int32_t code, const std::string& text, const Options& o) {
  int32_t value = 0;
  if (!NeedInt32(text, "option value", &value)) return kExitUsage;
  if (code == kReset && !o.confirm)
    return Usage(
        "1003 zero-fills the main and document-protection sections: every protected process and window, the "
        "except list, the owner names, the settings and options, and the document-protection processes, lists, "
        "path and policies (the inject and clipboard lists and the admin log stay). Repeat with --confirm");
  // Must come before Q_GetShareData: the note asks whether the main section exists already, and
  // attaching would make it exist.
  NoteIfStateEndsHere();
  // A failed attach has to be caught here, since the setter below cannot report it.
  if (Q_GetShareData() == nullptr) return Unable("option set", "the main section cannot be attached");
  Q_SetProtect(code, value);  // it has no result
  if (code == kReset) return ReportReset();
  // Reads the value back to learn whether the write took. The test for 1012 stands first, so
  // Q_GetProtect is not called for it and cannot start the manager. The switch option may read
  // back differently without counting as a failure.
  if (code != kPersisted && Q_GetProtect(code) != value && code != dravolin::kSwitchOption)
    return Unable("option set", "the value did not stick (Q_SetProtect has no result)");
  std::printf("%d set to %d\n", static_cast<int>(code), static_cast<int>(value));
  return kExitOk;
}

}  // namespace

int Option(const Args& a, const Options& o) {
  const char* usage = "usage: option list | option get CODE | option set CODE VALUE [--confirm for 1003]";
  if (a.size() == 1 && a[0] == "list") {
    Report r(o.json);
    ShowOptions(r);
    return kExitOk;
  }
  // Everything below reads a[1], so at least two words are required from here on.
  if (a.size() < 2) return Usage(usage);
  int32_t code = 0;
  if (!NeedInt32(a[1], "option code", &code)) return kExitUsage;
  if (!IsOption(code))
    return Usage("unknown option code " + a[1] + "; the codes are " + std::to_string(dravolin::kFirstOptionCode) +
                 " to " + std::to_string(dravolin::kLastOptionCode) +
                 " (1003 resets, 1011 switches, 1012 is in the registry)");
  // The field is named by the code as the user typed it.
  if (a[0] == "get" && a.size() == 2) {
    Report r(o.json);
    r.Field(a[1].c_str(), Q_GetProtect(code));  // 1012 may ask the manager, and start it
    return kExitOk;
  }
  if (a[0] != "set" || a.size() != 3) return Usage(usage);
  return SetOption(code, a[2], o);
}

}  // namespace ctl
