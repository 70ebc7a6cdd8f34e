// The simulated OS: an implementation of each interface of the seam over a
// SimKernel, and SimProcess, one process on it, bundled as the Platform a
// LibraryState takes.
#pragma once

#include <map>
#include <string>

#include "platform/platform.h"
#include "platform/sim/sim_kernel.h"

namespace dravolin::sim {

class SimSections final : public SectionOs {
 public:
  SimSections(SimKernel& kernel, std::uint32_t pid) : kernel_(kernel), pid_(pid) {}
  OsHandle OpenSection(const char* name) override;
  OsHandle CreateSection(const char* name, std::uint32_t size, bool* existed) override;
  void* MapSection(OsHandle section, std::uint32_t size) override;
  bool UnmapSection(void* base) override;
  void CloseHandle(OsHandle handle) override;
  OsHandle CreateNamedMutex(const char* name) override;
  OsHandle OpenNamedMutex(const char* name) override;
  LockWait WaitMutex(OsHandle mutex, std::uint32_t timeout_ms) override;
  void ReleaseMutex(OsHandle mutex) override;
  LockState QueryMutex(OsHandle mutex) override;
  OsHandle CreateNamedEvent(const char* name, bool initially_set, bool* existed) override;
  bool IsEventSet(OsHandle event) override;
  void SetEvent(OsHandle event) override;
  void ResetEvent(OsHandle event) override;
  void CloseAll();  // what the end of the process does

 private:
  // Creates a named object of the type (SimKernel::Object::Type), or opens
  // the one of that type that exists (*existed says which, when asked);
  // 0 when another type holds the name.
  OsHandle CreateNamed(const char* name, int type, bool* existed = nullptr, bool initially_set = false);

  SimKernel& kernel_;
  std::uint32_t pid_;
};

class SimProcesses final : public ProcessOs {
 public:
  SimProcesses(SimKernel& kernel, std::uint32_t pid) : kernel_(kernel), pid_(pid) {}
  ProcessProbe ProbeProcess(std::uint32_t pid) override;
  OsHandle OpenProcessToWatch(std::uint32_t pid, ProcessProbe* why) override;
  OsHandle DuplicateWatch(OsHandle handle) override;
  int EndedAmong(const OsHandle* handles, int count) override;
  bool AllEnded(const OsHandle* handles, int count) override;
  bool StillNames(OsHandle handle, std::uint32_t pid) override;
  void CloseWatch(OsHandle handle) override;
  std::uint32_t TickCount() override {
    kernel_.Hit();
    return kernel_.tick;
  }
  PathLookup ModulePath(Module module, char* buffer, std::size_t capacity) override;
  PathLookup ProcessImagePath(std::uint32_t pid, char* buffer, std::size_t capacity) override;
  std::string executable;
  std::string library_path = "C:\\Program Files\\Dravolin\\Dravolin.dll";

 private:
  bool Signalled(const SimKernel::Object& object) const;
  int FirstInState(const OsHandle* handles, int count, bool signalled);
  SimKernel& kernel_;
  std::uint32_t pid_;  // this process, which owns the handles it opens
};

// Lowers ASCII capitals and, in 1252, the Latin-1 capitals; in 932 the
// full-width capitals (0x82 0x60..0x79) too. Bytes that are no character of
// 932 (a lead byte alone, a trail outside 0x40..0x7E and 0x80..0xFC, the
// single bytes 0x80, 0xA0 and 0xFD..0xFF) have no lower case.
class SimLocale final : public LocaleOs {
 public:
  explicit SimLocale(SimKernel& kernel) : kernel_(kernel) {}
  bool LowerCharacter(const std::uint8_t* bytes, std::size_t length, std::uint8_t* lowered) override;
  bool IsLeadByte(std::uint8_t byte) override;
  int calls = 0;

 private:
  SimKernel& kernel_;
};

class SimWindows final : public WindowOs {
 public:
  explicit SimWindows(SimKernel& kernel) : kernel_(kernel) {}
  void EnumTopLevelWindows(WindowVisitor visit, void* context) override;
  std::uint32_t WindowProcessId(WindowHandle window) override;
  bool IsWindow(WindowHandle window) override;
  bool IsWindowVisible(WindowHandle window) override;
  WindowHandle ParentWindow(WindowHandle window) override;

 private:
  SimKernel& kernel_;
};

// Keys and values live in the kernel, so what one process writes another can read. The table of
// open keys is this object's own, so a key number means nothing to another process.
class SimRegistry final : public RegistryOs {
 public:
  explicit SimRegistry(SimKernel& kernel) : kernel_(kernel) {}
  RegKey RootKey(RegRoot root) override;
  long OpenRegKey(RegKey root, const char* path, std::uint32_t access, RegKey* key) override;
  long CreateRegKey(RegKey root, const char* path, RegKey* key) override;
  long SetRegValue(RegKey key, const char* name, std::uint32_t type, const void* data, std::uint32_t size) override;
  long QueryRegValue(RegKey key, const char* name, void* data, std::uint32_t* size) override;
  void CloseRegKey(RegKey key) override;
  // Every successful open or create adds one and every close of an open key takes one away, so a
  // balanced caller ends where it began.
  std::size_t open_keys() const { return open_keys_.size(); }

 private:
  SimKernel& kernel_;
  std::map<RegKey, std::string> open_keys_;
  // Starts far below 0x80000000, so an open key cannot be mistaken for one of the predefined
  // roots.
  RegKey next_key_ = 0x1000;
};

class SimShell final : public ShellOs {
 public:
  explicit SimShell(SimKernel& kernel) : kernel_(kernel) {}
  bool TransactPipe(const char* name, const void* request, std::uint32_t request_size, void* reply,
                    std::uint32_t reply_size, std::uint32_t wait_ms, ServerCheck accept, void* context) override;
  bool RunElevatedAndWait(const char* file, const char* parameters) override;
  bool PipeExists(const char* name) override;

 private:
  SimKernel& kernel_;
};

class SimFiles final : public FileOs {
 public:
  explicit SimFiles(SimKernel& kernel) : kernel_(kernel) {}
  bool FileExists(const char* path) override;
  bool LongPath(const char* path, char* buffer, std::size_t capacity) override;
  bool SystemDirectory(char* buffer, std::size_t capacity) override;
  bool SystemWow64Directory(char* buffer, std::size_t capacity) override;
  std::uint16_t NativeProcessorArchitecture() override { return kernel_.architecture; }
  bool Is64BitProcess() override { return is_64bit; }
  std::uint32_t VersionInfoSize(const char* path, std::uint32_t* handle) override;
  bool VersionInfo(const char* path, std::uint32_t handle, std::uint32_t size, void* block) override;
  bool VersionQuery(const void* block, const char* sub_block, const void** value, std::uint32_t* length) override;
  std::uint16_t UserDefaultLangId() override { return kernel_.user_lang; }
  // Set for each process, while the architecture comes from the kernel, so processes of both
  // widths can share one machine.
  bool is_64bit = false;

 private:
  SimKernel& kernel_;
};

// One process from start to end: the constructor takes a pid from the kernel and the destructor
// gives it up. The kernel is held by reference and must outlive it.
class SimProcess {
 public:
  explicit SimProcess(SimKernel& kernel, std::string executable = "C:\\Program Files\\App\\app.exe");
  ~SimProcess();  // ends the process: its handles close, its mutexes are abandoned
  // A copy would share the pid, and the first of the two to be destroyed would end the process for
  // both.
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  std::uint32_t pid() const { return pid_; }
  // The bundle refers to the members below, so it must not be used after this object is destroyed.
  Platform platform() { return {sections, processes, locale, windows, registry, shell, files}; }

 private:
  SimKernel& kernel_;
  std::uint32_t pid_;

 public:
  SimSections sections;
  SimProcesses processes;
  SimLocale locale;
  SimWindows windows;
  SimRegistry registry;
  SimShell shell;
  SimFiles files;
};

}  // namespace dravolin::sim
