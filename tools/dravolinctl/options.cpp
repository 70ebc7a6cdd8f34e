// dravolinctl: the option block and the manager service.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands.h"
#include "dravolin/dravolin.h"

namespace ctl {
namespace {

constexpr int32_t kReset = 1003;

int Option(const Args& a) {
  if (a.size() == 1 && a[0] == "list") {
    for (int32_t code = 1000; code <= 1020; ++code) {
      if (code == kReset) continue;
      std::printf("%d = %d%s\n", code, Q_GetProtect(code), code == 1012 ? "  (registry)" : "");
    }
    return 0;
  }
  if (a.size() == 2 && a[0] == "get") return std::printf("%d\n", Q_GetProtect(std::atoi(a[1].c_str()))), 0;
  if (a.size() >= 3 && a[0] == "set") {
    const int32_t code = std::atoi(a[1].c_str());
    if (code == kReset && (a.size() != 4 || a[3] != "--confirm"))
      return Fail("1003 wipes every registration, list and option: repeat with --confirm");
    Q_SetProtect(code, std::atoi(a[2].c_str()));
    return std::printf("%d set\n", code), 0;
  }
  return Fail("usage: option list | option get CODE | option set CODE VALUE [--confirm for 1003]");
}

std::string LibraryDirectory() {
  char path[MAX_PATH] = "";
  GetModuleFileNameA(GetModuleHandleA("Dravolin.dll"), path, MAX_PATH);
  std::string s = path;
  const size_t cut = s.find_last_of('\\');
  return cut == std::string::npos ? s : s.substr(0, cut);
}

std::string ProductVersion(const std::string& path) {
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
  if (size == 0) return "(none)";
  std::string block(size, '\0');
  if (!GetFileVersionInfoA(path.c_str(), handle, size, block.data())) return "(unreadable)";
  void* table = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &table, &length) || length < 4)
    return "(no translation)";
  DWORD entry = 0;
  std::memcpy(&entry, table, 4);
  char query[64];
  std::snprintf(query, sizeof query, "\\StringFileInfo\\%04X%04X\\ProductVersion", static_cast<unsigned>(entry & 0xFFFF),
                static_cast<unsigned>(entry >> 16));
  void* text = nullptr;
  if (!VerQueryValueA(block.data(), query, &text, &length)) return "(no ProductVersion)";
  return static_cast<const char*>(text);
}

int Manager(const Args&) {
  const std::string dir = LibraryDirectory();
  std::printf("library directory  %s\n", dir.c_str());
  bool installed = false;
  for (const char* name : {"NorvikMng.exe", "NORVIKBSystem.exe", "NORVIKSystem.exe"}) {
    const bool here = GetFileAttributesA((dir + "\\" + name).c_str()) != INVALID_FILE_ATTRIBUTES;
    installed |= here;
    std::printf("  %-18s %s\n", name, here ? "present" : "absent");
  }
  std::printf("installed          %s\n", installed ? "yes" : "no");
  char system[MAX_PATH] = "";
  GetSystemDirectoryA(system, MAX_PATH);
  std::printf("local version      %s\n", ProductVersion(dir + "\\NorvikBSystem.exe").c_str());
  std::printf("installed version  %s (%s)\n", ProductVersion(std::string(system) + "\\NorvikSystem.exe").c_str(), system);
  const bool pipe = WaitNamedPipeA("\\\\.\\pipe\\NorvikManage", 1) || GetLastError() != ERROR_FILE_NOT_FOUND;
  std::printf("pipe               %s\n", pipe ? "answers" : "absent");
  return 0;
}

}  // namespace

std::vector<Command> OptionCommands() {
  return {
      {"option", "list|get|set ...", "the option block; 1012 through the registry or the manager", Option},
      {"manager", "", "manager presence, product versions, pipe", Manager},
  };
}

}  // namespace ctl
