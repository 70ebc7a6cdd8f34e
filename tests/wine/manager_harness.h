// Scaffolding for the manager tests: a directory with the DLL and, as a
// case needs, the manager's executables; an installed copy in the system
// directory; a machine key that refuses every open; the manager's counters.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "../../tools/norvikmng/manager_stats.h"
#include "harness.h"

namespace wine_test {

// A directory of its own with Dravolin.dll and the child, plus chosen files.
class Sandbox {
 public:
  enum class With { kLibraryOnly, kManager };
  explicit Sandbox(const std::string& tag, With with = With::kLibraryOnly) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    dir_ = std::string(temp) + "dravolin-" + tag + "-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(dir_.c_str(), nullptr);
    Add("Dravolin.dll", "Dravolin.dll");
    Add("dravolin_child.exe", "dravolin_child.exe");
    if (with == With::kManager) Add(DRAVOLIN_MANAGER_EXE, DRAVOLIN_MANAGER_EXE);
  }
  ~Sandbox() {
    for (const std::string& f : files_) DeleteFileA(f.c_str());
    RemoveDirectoryA(dir_.c_str());
  }
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  // Copies build/<from> into the sandbox as <as>.
  void Add(const std::string& from, const std::string& as) {
    const std::string to = dir_ + "\\" + as;
    EXPECT_TRUE(CopyFileA((BuildDirectory() + "\\" + from).c_str(), to.c_str(), FALSE)) << from;
    files_.push_back(to);
  }
  const std::string& dir() const { return dir_; }
  // Runs the child from the sandbox, so that it loads the sandbox's DLL.
  int RunChild(const std::string& arguments) const { return Run("dravolin_child.exe", arguments); }
  // Runs <exe> from the sandbox with arguments: its exit code, or -1 when it
  // was not started or did not end within a minute.
  int Run(const std::string& exe, const std::string& arguments) const {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!Launch("\"" + dir_ + "\\" + exe + "\" " + arguments, si, FALSE, dir_.c_str(), pi)) return -1;
    const bool ended = WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0;
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    if (!ended) TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return ended ? static_cast<int>(code) : -1;
  }

 private:
  std::string dir_;
  std::vector<std::string> files_;
};

// The manager's copy "installed" in the system directory.
class InstalledCopy {
 public:
  explicit InstalledCopy(const std::string& fixture) {
    char system[MAX_PATH];
    GetSystemDirectoryA(system, MAX_PATH);
    path_ = std::string(system) + "\\" DRAVOLIN_MANAGER_INSTALLED_COPY;
    EXPECT_TRUE(CopyFileA((BuildDirectory() + "\\" + fixture).c_str(), path_.c_str(), FALSE));
  }
  ~InstalledCopy() { DeleteFileA(path_.c_str()); }
  InstalledCopy(const InstalledCopy&) = delete;
  InstalledCopy& operator=(const InstalledCopy&) = delete;

 private:
  std::string path_;
};

constexpr char kMachineKey[] = DRAVOLIN_PERSISTED_KEY;

// Both bitnesses of the library keep the value in the 32-bit registry view.
constexpr REGSAM kPersistedView = KEY_WOW64_32KEY;

inline void DeletePersistedKey() { RegDeleteKeyExA(HKEY_LOCAL_MACHINE, kMachineKey, kPersistedView, 0); }

// Makes the persisted option's key refuse every open and create: a volatile
// registry link to a key that does not exist. Wine cannot refuse access to
// HKEY_LOCAL_MACHINE, but it follows links, and a dangling one fails both.
class RefusedMachineKey {
 public:
  RefusedMachineKey() {
    DeletePersistedKey();
    HKEY parent = nullptr;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Halvex", 0, nullptr, 0, KEY_ALL_ACCESS | kPersistedView, nullptr,
                    &parent, nullptr);
    RegCloseKey(parent);
    HKEY link = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kMachineKey, 0, nullptr, REG_OPTION_CREATE_LINK | REG_OPTION_VOLATILE,
                              KEY_ALL_ACCESS | KEY_CREATE_LINK | kPersistedView, nullptr, &link, nullptr),
              ERROR_SUCCESS);
    const wchar_t target[] = L"\\Registry\\Machine\\Software\\Halvex\\Missing\\Nowhere";
    RegSetValueExW(link, L"SymbolicLinkValue", 0, REG_LINK, reinterpret_cast<const BYTE*>(target),
                   sizeof target - sizeof(wchar_t));
    RegCloseKey(link);
    HKEY probe = nullptr;
    EXPECT_NE(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kMachineKey, 0, KEY_ALL_ACCESS | kPersistedView, &probe),
              ERROR_SUCCESS);
  }
  ~RefusedMachineKey() {
    HKEY link = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kMachineKey, REG_OPTION_OPEN_LINK, DELETE | kPersistedView, &link) ==
        ERROR_SUCCESS) {
      using NtDeleteKeyFn = LONG(WINAPI*)(HANDLE);
      auto nt_delete_key = reinterpret_cast<NtDeleteKeyFn>(
          reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtDeleteKey")));
      nt_delete_key(link);
      RegCloseKey(link);
    }
  }
  RefusedMachineKey(const RefusedMachineKey&) = delete;
  RefusedMachineKey& operator=(const RefusedMachineKey&) = delete;
};

// The manager's counters, kept alive by the test across the manager's starts.
class ManagerCounters {
 public:
  ManagerCounters()
      : mapping_(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(norvik::ManagerStats),
                                    norvik::kStatsName)),
        stats_(static_cast<norvik::ManagerStats*>(
            MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(norvik::ManagerStats)))) {}
  ~ManagerCounters() {
    UnmapViewOfFile(stats_);
    CloseHandle(mapping_);
  }
  ManagerCounters(const ManagerCounters&) = delete;
  ManagerCounters& operator=(const ManagerCounters&) = delete;
  const norvik::ManagerStats& operator*() const { return *stats_; }
  const norvik::ManagerStats* operator->() const { return stats_; }

 private:
  HANDLE mapping_;
  norvik::ManagerStats* stats_;
};

inline bool PipePresent() {
  return WaitNamedPipeA(DRAVOLIN_MANAGER_PIPE_NAME, 1) || GetLastError() != ERROR_FILE_NOT_FOUND;
}

// Stops a serving manager, if one runs, and waits until its pipe is gone.
inline void StopManager() {
  if (HANDLE stop = OpenEventA(EVENT_MODIFY_STATE, FALSE, norvik::kStopEventName)) {
    SetEvent(stop);
    CloseHandle(stop);
  }
  for (int i = 0; i < 250 && PipePresent(); ++i) Sleep(20);
}

struct ServingManager {
  explicit ServingManager(const Sandbox& sandbox) { EXPECT_EQ(sandbox.Run(DRAVOLIN_MANAGER_EXE, "0"), 0); }
  ~ServingManager() { StopManager(); }
};

}  // namespace wine_test
