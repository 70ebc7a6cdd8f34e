// Wine test harness: the built DLL loaded by name, exports looked up by
// their undecorated names, and child processes standing in for the other
// processes of the system.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dravolin/layout.h"
#include "launch.h"

namespace wine_test {

// The library as a real component loads it.
class Dravolin {
 public:
  Dravolin() : module_(LoadLibraryA("Dravolin.dll")) {}
  ~Dravolin() = default;  // never unloaded: views stay valid until the process ends
  bool loaded() const { return module_ != nullptr; }

  template <typename Fn>
  Fn* Get(const char* name) const {
    auto proc = GetProcAddress(module_, name);
    EXPECT_NE(proc, nullptr) << name;
    return reinterpret_cast<Fn*>(reinterpret_cast<void*>(proc));
  }

 private:
  HMODULE module_;
};

// Looks an export up by name, typed by its signature.
#define DRV(dll, name, signature) auto name = (dll).Get<signature>(#name)

// The directory of this test program: its tree's build directory.
inline std::string BuildDirectory() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  const std::string s = path;
  return s.substr(0, s.find_last_of('\\'));
}

constexpr int kBits = sizeof(void*) * 8;

// The tree of the other bitness (build/win32 beside build/win64), whose
// programs load that tree's Dravolin.dll.
inline std::string OtherBuildDirectory() {
  const std::string own = BuildDirectory();
  return own.substr(0, own.find_last_of('\\')) + (kBits == 32 ? "\\win64" : "\\win32");
}

inline bool OtherBitnessBuilt() {
  return GetFileAttributesA((OtherBuildDirectory() + "\\dravolin_child.exe").c_str()) != INVALID_FILE_ATTRIBUTES;
}

enum class Bits { kSame, kOther };
// This build, or the previous release (tests/reference/release): the same
// child program beside that release's Dravolin.dll, which it loads by name.
enum class Build { kThis, kReference };

// The previous release's DLL of a bitness, with the child beside it.
inline std::string ReferenceDirectory(Bits bits) {
  const std::string own = BuildDirectory();
  const int bits_wanted = bits == Bits::kSame ? kBits : 96 - kBits;
  return own.substr(0, own.find_last_of('\\')) + "\\reference\\win" + std::to_string(bits_wanted);
}
inline bool ReferenceBuilt(Bits bits = Bits::kSame) {
  for (const char* file : {"\\Dravolin.dll", "\\dravolin_child.exe"})
    if (GetFileAttributesA((ReferenceDirectory(bits) + file).c_str()) == INVALID_FILE_ATTRIBUTES) return false;
  return true;
}
// Whether the run was asked to go on without the previous release
// (DRAVOLIN_WITHOUT_REFERENCE=1, as in a source archive): its tests are
// then skipped, and fail in any other run.
inline bool RunWithoutReference() {
  char value[4] = "";
  return GetEnvironmentVariableA("DRAVOLIN_WITHOUT_REFERENCE", value, sizeof value) == 1 && value[0] == '1';
}

// Runs dravolin_child.exe of this bitness or the other, of this build or
// the previous release, with arguments; see child/child.cpp for the commands.
class Child {
 public:
  explicit Child(const std::string& arguments, Bits bits = Bits::kSame, Build build = Build::kThis) {
    std::string exe = "dravolin_child.exe";
    if (build == Build::kReference) {
      exe = "\"" + ReferenceDirectory(bits) + "\\dravolin_child.exe\"";
    } else if (bits == Bits::kOther) {
      exe = "\"" + OtherBuildDirectory() + "\\dravolin_child.exe\"";
    }
    STARTUPINFOA si{};
    si.cb = sizeof si;
    ok_ = Launch(exe + " " + arguments, si, FALSE, nullptr, info_);
  }
  ~Child() {
    if (!ok_) return;
    if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(info_.hProcess, 99);
    CloseHandle(info_.hProcess);
    CloseHandle(info_.hThread);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return ok_; }
  std::uint32_t pid() const { return info_.dwProcessId; }
  HANDLE handle() const { return info_.hProcess; }
  HANDLE thread() const { return info_.hThread; }  // its main thread
  // The exit code, or -1 when the child did not end within the time.
  int Wait(DWORD ms = 30000) const {
    if (!ok_ || WaitForSingleObject(info_.hProcess, ms) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(info_.hProcess, &code);
    return static_cast<int>(code);
  }

 private:
  bool ok_ = false;
  PROCESS_INFORMATION info_{};
};

// A named manual-reset event shared with children.
class Event {
 public:
  explicit Event(const std::string& name) : handle_(CreateEventA(nullptr, TRUE, FALSE, name.c_str())) {}
  ~Event() { CloseHandle(handle_); }
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  void Set() { SetEvent(handle_); }
  HANDLE handle() const { return handle_; }
  bool WaitFor(DWORD ms = 30000) { return WaitForSingleObject(handle_, ms) == WAIT_OBJECT_0; }

 private:
  HANDLE handle_;
};

// A named semaphore that children count up.
class Counter {
 public:
  explicit Counter(const std::string& name) : handle_(CreateSemaphoreA(nullptr, 0, 1024, name.c_str())) {}
  ~Counter() { CloseHandle(handle_); }
  Counter(const Counter&) = delete;
  Counter& operator=(const Counter&) = delete;
  bool AwaitCount(int n, DWORD ms) {
    for (int i = 0; i < n; ++i)
      if (WaitForSingleObject(handle_, ms) != WAIT_OBJECT_0) return false;
    return true;
  }

 private:
  HANDLE handle_;
};

// The window entries recorded under a process id.
inline std::vector<const DependWindowEntry*> EntriesOf(const MainSegment* main, uint32_t pid) {
  std::vector<const DependWindowEntry*> out;
  for (int i = 0; i < main->DependWindowCount && i < 100; ++i)
    if (main->DependWindowEntries[i].Kind != 0 && main->DependWindowEntries[i].ProcessId == pid)
      out.push_back(&main->DependWindowEntries[i]);
  return out;
}

// Whether any process holds the named section.
inline bool SectionExists(const char* name) {
  HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, name);
  if (mapping == nullptr) return false;
  CloseHandle(mapping);
  return true;
}

// A unique event name for this test process.
inline std::string EventName(const char* what) {
  return std::string("dravolin.test.") + what + "." + std::to_string(GetCurrentProcessId());
}

}  // namespace wine_test
