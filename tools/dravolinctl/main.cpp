// dravolinctl: a console tool over Dravolin.dll's exports, for people.
//
// It calls only the library's exports (plus a named event of its own for
// `hold`/`release`, so that a scenario can keep the sections alive between
// separate invocations).
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "dravolin/dravolin.h"

namespace ctl {
namespace {

constexpr const char* kHoldEvent = "dravolinctl.hold.release";
constexpr const char* kHeldEvent = "dravolinctl.hold.ready";

int Status(const Args&) {
  MainSegment* main = Q_GetShareData();
  if (main == nullptr) return Fail("the main section cannot be attached");
  char text[4096];
  std::printf("Piece            %d\n", Q_GetPiece());
  std::printf("DefaultProtect   %d\n", main->DefaultProtect);
  std::printf("ProtectCount     %d\n", Q_GetProtectCount());
  GetDomain(text);
  std::printf("Domain           \"%s\"\n", text);
  GetImagePath(text);
  std::printf("ImagePath        \"%s\"\n", text);
  Q_GetClipBoardOwner(text);
  std::printf("ClipboardOwner   \"%s\"\n", text);
  const int owners = main->OwnerCount < 0 ? 0 : main->OwnerCount > 255 ? 255 : main->OwnerCount;
  std::printf("Owners           %d\n", main->OwnerCount);
  for (int i = 0; i < owners; ++i) std::printf("  [%3d] \"%.259s\"\n", i, main->OwnerNames[i].Text);
  for (const StatusSection& s : StatusSections()) s.print(main);
  return 0;
}

struct Setting {
  const char* name;
  int32_t (*set_text)(const char*);
  int32_t (*get_text)(char*);
  int32_t (*set_int)(int32_t);
  int32_t (*get_int)();
};

int32_t GetDefaultProtect() {
  MainSegment* main = Q_GetShareData();
  return main ? main->DefaultProtect : 0;
}

const Setting kSettings[] = {
    {"piece", nullptr, nullptr, Q_SetPiece, Q_GetPiece},
    {"default-protect", nullptr, nullptr, SetDefaultProtect, GetDefaultProtect},
    {"domain", SetDomain, GetDomain, nullptr, nullptr},
    {"image-path", SetImagePath, GetImagePath, nullptr, nullptr},
    {"clipboard-owner", Q_SetClipBoardOwner, Q_GetClipBoardOwner, nullptr, nullptr},
};

const Setting* FindSetting(const std::string& name) {
  for (const Setting& s : kSettings)
    if (name == s.name) return &s;
  return nullptr;
}

int Set(const Args& a) {
  if (a.size() != 2) return Fail("usage: set NAME VALUE");
  const Setting* s = FindSetting(a[0]);
  if (s == nullptr) return Fail("unknown setting");
  const int32_t r = s->set_int ? s->set_int(std::atoi(a[1].c_str())) : s->set_text(a[1].c_str());
  std::printf("%s = %s (result %d)\n", a[0].c_str(), a[1].c_str(), r);
  return r == 0 ? 0 : 1;
}

int Get(const Args& a) {
  if (a.size() != 1) return Fail("usage: get NAME");
  const Setting* s = FindSetting(a[0]);
  if (s == nullptr) return Fail("unknown setting");
  if (s->get_int) {
    std::printf("%d\n", s->get_int());
    return 0;
  }
  char text[4096];
  const int32_t r = s->get_text(text);
  std::printf("%s\n", r == 0 ? text : "(not available)");
  return r == 0 ? 0 : 1;
}

int Dump(const Args& a) {
  if (a.size() != 2) return Fail("usage: dump OFFSET LENGTH (main section)");
  const unsigned long offset = std::strtoul(a[0].c_str(), nullptr, 0);
  const unsigned long length = std::strtoul(a[1].c_str(), nullptr, 0);
  if (offset > DRAVOLIN_MAIN_SECTION_SIZE || length > DRAVOLIN_MAIN_SECTION_SIZE - offset)
    return Fail("range outside the main section");
  const auto* bytes = reinterpret_cast<const uint8_t*>(Q_GetShareData());
  if (bytes == nullptr) return Fail("the main section cannot be attached");
  for (unsigned long row = 0; row < length; row += 16) {
    std::printf("%08lx ", offset + row);
    for (unsigned long i = row; i < row + 16; ++i) {
      if (i < length) std::printf(" %02x", bytes[offset + i]);
      else std::printf("   ");
    }
    std::printf("  ");
    for (unsigned long i = row; i < row + 16 && i < length; ++i) {
      const uint8_t c = bytes[offset + i];
      std::putchar(c >= 32 && c < 127 ? c : '.');
    }
    std::putchar('\n');
  }
  return 0;
}

int Hold(const Args& a) {
  const DWORD seconds = a.empty() ? 60 : static_cast<DWORD>(std::atoi(a[0].c_str()));
  HANDLE release = CreateEventA(nullptr, TRUE, FALSE, kHoldEvent);
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, kHeldEvent);
  AttachAllSections();
  // A live record of its own, to show in `log`; freed once this process ends.
  SetQAdminLog(static_cast<int32_t>(GetCurrentProcessId()), 1, "hold", "dravolinctl hold", "dravolinctl", "",
               "HOLD", "keeps the sections alive", nullptr);
  SetEvent(ready);
  WaitForSingleObject(release, seconds * 1000);
  return 0;
}

int WaitHeld(const Args&) {
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, kHeldEvent);
  return WaitForSingleObject(ready, 30000) == WAIT_OBJECT_0 ? 0 : Fail("no holder");
}

int Release(const Args&) {
  HANDLE release = CreateEventA(nullptr, TRUE, FALSE, kHoldEvent);
  SetEvent(release);
  return 0;
}

int Help(const Args&);

const Command kBaseCommands[] = {
    {"status", "", "print the shared state", Status},
    {"set", "NAME VALUE", "piece | default-protect | domain | image-path | clipboard-owner", Set},
    {"get", "NAME", "read a setting", Get},
    {"dump", "OFFSET LENGTH", "hex dump of a byte range of the main section", Dump},
    {"hold", "[SECONDS]", "attach every section, log itself, stay until `release`", Hold},
    {"wait-held", "", "wait until a `hold` is in place", WaitHeld},
    {"release", "", "end a `hold`", Release},
    {"help", "", "this list", Help},
};

std::vector<Command> AllCommands() {
  std::vector<Command> all(std::begin(kBaseCommands), std::end(kBaseCommands));
  for (const Command& c : FamilyCommands()) all.push_back(c);
  for (const Command& c : OptionCommands()) all.push_back(c);
  return all;
}

int Help(const Args&) {
  std::printf("usage: dravolinctl COMMAND [ARGS]\n");
  for (const Command& c : AllCommands()) std::printf("  %-14s %-22s %s\n", c.name, c.usage, c.help);
  return 0;
}

}  // namespace
}  // namespace ctl

int main(int argc, char** argv) {
  if (argc < 2) return ctl::Help({});
  const ctl::Args args(argv + 2, argv + argc);
  for (const ctl::Command& c : ctl::AllCommands())
    if (std::strcmp(argv[1], c.name) == 0) return c.run(args);
  std::fprintf(stderr, "dravolinctl: unknown command %s (try help)\n", argv[1]);
  return 2;
}
