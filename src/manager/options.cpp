#include "manager/options.h"

#include <cstring>

#include "common/untrusted_fields.h"
#include "manager/manager_command.h"
#include "manager/registry_store.h"
#include "sections/section_writer.h"

namespace dravolin {
namespace {

constexpr std::int32_t kReset = kResetOption;
constexpr std::int32_t kSwitch = kSwitchOption;
constexpr std::int32_t kPersisted = kPersistedOption;

struct CodeSlot {
  std::int32_t code;
  std::int32_t MainSegment::*slot;
};

// Every code with a slot of its own, 1011 included (its reads are plain).
constexpr CodeSlot kSlots[] = {
    {1000, &MainSegment::Option1000}, {1001, &MainSegment::Option1001}, {1002, &MainSegment::Option1002},
    {1004, &MainSegment::Option1004}, {1005, &MainSegment::Option1005}, {1006, &MainSegment::Option1006},
    {1007, &MainSegment::Option1007}, {1008, &MainSegment::Option1008}, {1009, &MainSegment::Option1009},
    {1010, &MainSegment::Option1010}, {1011, &MainSegment::Option1011}, {1013, &MainSegment::Option1013},
    {1014, &MainSegment::Option1014}, {1015, &MainSegment::Option1015}, {1016, &MainSegment::Option1016},
    {1017, &MainSegment::Option1017}, {1018, &MainSegment::Option1018}, {1019, &MainSegment::Option1019},
    {1020, &MainSegment::Option1020},
};

// Zero-fills both sections that hold registrations and settings, all or
// nothing: both locks are taken, in section order, before either changes.
// The except and admin log sections are left alone.
void Reset(LibraryState& state) {
  SectionWriter<MainSegment> main(state);
  if (!main) return;
  SectionWriter<QmvSegment> qmv(state);
  // Attached but locked elsewhere: neither changes. A section that cannot
  // be attached at all has nothing to keep, and the main section is reset.
  if (!qmv && SectionView<QmvSegment>(state, ViewMode::kHeldOnly)) return;
  std::memset(main.get(), 0, sizeof(MainSegment));
  if (qmv) std::memset(qmv.get(), 0, sizeof(QmvSegment));
}

// On while Option1011 > 0. Turning it on saves 1008..1010; turning it off
// puts them back; asking for the state it is in changes nothing.
void Switch(LibraryState& state, std::int32_t value) {
  SectionWriter<MainSegment> main(state);
  if (!main) return;
  MainSegment& m = *main;
  const bool on = Load(m.Option1011) > 0;
  if (value > 0 && !on) {
    Store(m.SavedOption1008, Load(m.Option1008));
    Store(m.SavedOption1009, Load(m.Option1009));
    Store(m.SavedOption1010, Load(m.Option1010));
    Store(m.Option1011, value);
  } else if (value <= 0 && on) {
    Store(m.Option1008, Load(m.SavedOption1008));
    Store(m.Option1009, Load(m.SavedOption1009));
    Store(m.Option1010, Load(m.SavedOption1010));
    Store(m.Option1011, value);
  }
}

void SetPersisted(const Platform& os, std::int32_t value) {
  if (StoreValueInRegistry(os.registry, DRAVOLIN_PERSISTED_ROOT, DRAVOLIN_PERSISTED_KEY, DRAVOLIN_PERSISTED_VALUE,
                           value, nullptr, kValueKindDword) == kRegistryDone)
    return;
  CNorvikCmd command(os);
  command.RequestSet(DRAVOLIN_PERSISTED_ROOT, DRAVOLIN_PERSISTED_KEY, DRAVOLIN_PERSISTED_VALUE, value, nullptr,
                     kValueKindDword);
}

std::int32_t GetPersisted(const Platform& os) {
  std::int32_t result = 0;
  if (LoadValueFromRegistry(os.registry, DRAVOLIN_PERSISTED_ROOT, DRAVOLIN_PERSISTED_KEY, DRAVOLIN_PERSISTED_VALUE,
                            &result, nullptr, kValueKindDword) == kRegistryDone)
    return result;
  CNorvikCmd command(os);
  command.RequestGet(DRAVOLIN_PERSISTED_ROOT, DRAVOLIN_PERSISTED_KEY, DRAVOLIN_PERSISTED_VALUE, &result, nullptr,
                     kValueKindDword);
  return result;
}

}  // namespace

std::int32_t MainSegment::*OptionSlot(std::int32_t code) {
  for (const CodeSlot& s : kSlots)
    if (s.code == code) return s.slot;
  return nullptr;
}

void SetProtectOption(LibraryState& state, std::int32_t code, std::int32_t value) {
  const SectionView<MainSegment> main(state);
  if (!main) return;
  if (code == kSwitch) return Switch(state, value);
  if (auto slot = OptionSlot(code)) return StoreWithoutLock(main, slot, value);
  if (code == kReset) return Reset(state);
  if (code == kPersisted) return SetPersisted(state.os(), value);
}

std::int32_t GetProtectOption(LibraryState& state, std::int32_t code) {
  const SectionView<MainSegment> main(state);
  if (!main) return 0;
  if (auto slot = OptionSlot(code)) return Load((*main).*slot);
  if (code == kPersisted) return GetPersisted(state.os());
  return 0;
}

}  // namespace dravolin
