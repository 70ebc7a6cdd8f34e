// A simulated kernel and the processes on it, for host tests.
//
// One SimKernel stands for one machine: named objects, processes that live
// and end, a settable tick count, top-level windows, a registry, files,
// version resources and pipe servers. Each SimProcess is an Os for one
// process on that kernel, so a test can hold several LibraryStates on the
// same sections, as several processes would.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/os.h"

namespace dravolin::sim {

class SimProcess;

struct SimWindow {
  WindowHandle handle = 0;
  std::uint32_t pid = 0;
  bool visible = true;
  WindowHandle owner = 0;
};

class SimKernel {
 public:
  SimKernel();
  ~SimKernel();

  // Processes.
  std::uint32_t StartProcess();                 // a live process without an Os
  void EndProcess(std::uint32_t pid);           // exits; its mutexes become abandoned
  void RefuseOpen(std::uint32_t pid) { refused_open_.insert(pid); }
  bool IsAlive(std::uint32_t pid) const { return live_.count(pid) != 0; }

  // Named objects.
  void CreateForeignObject(const std::string& name);  // e.g. an event holding a section's name
  bool ObjectExists(const std::string& name) const { return objects_.count(name) != 0; }
  std::uint8_t* SectionBytes(const std::string& name);  // null when absent
  void HoldMutexElsewhere(const std::string& name);      // another live process owns it
  void FailNextMap() { fail_next_map_ = true; }
  void FailUnmaps(bool fail) { fail_unmaps_ = fail; }

  // Time.
  std::uint32_t tick = 1000000;

  // Code page: 1252 (single byte) or 932 (Shift-JIS lead bytes).
  int code_page = 1252;

  // Windows, in enumeration order.
  WindowHandle AddWindow(std::uint32_t pid, bool visible = true, WindowHandle owner = 0);
  void DestroyWindow(WindowHandle window);
  std::vector<SimWindow> windows;

  // Registry: keys are "ROOT\path" with the path folded to lower case.
  std::set<std::string> refused_keys;    // opens and creates answer access denied
  std::set<std::string> readonly_keys;   // values cannot be written
  std::map<std::string, std::map<std::string, std::vector<std::uint8_t>>> registry;
  std::set<std::string> registry_keys;

  // Files, system, version resources.
  std::set<std::string> files;
  std::string system_directory = "C:\\windows\\system32";
  std::string wow64_directory;  // empty: GetSystemWow64DirectoryA is unavailable
  std::uint16_t architecture = 0;  // PROCESSOR_ARCHITECTURE_INTEL
  std::uint16_t user_lang = 0x0409;
  std::map<std::string, std::map<std::string, std::vector<std::uint8_t>>> version_resources;

  // Pipes and shell.
  using PipeServer = std::function<bool(const void* request, std::uint32_t size, void* reply, std::uint32_t reply_size)>;
  std::map<std::string, PipeServer> pipes;
  std::string pipe_server_image = "C:\\Program Files\\Dravolin\\NorvikMng.exe";  // who serves the pipes
  int pipe_calls = 0;
  std::function<bool(const std::string& file, const std::string& params)> on_elevated_start;
  int elevated_starts = 0;

 private:
  friend class SimProcess;
  struct Object;
  struct HandleEntry {
    std::uint32_t pid;
    std::shared_ptr<Object> object;
  };

  OsHandle NewHandle(std::uint32_t pid, std::shared_ptr<Object> object);
  void DropName(const std::shared_ptr<Object>& object);

  std::uint32_t next_pid_ = 100;
  std::set<std::uint32_t> live_;
  std::set<std::uint32_t> refused_open_;
  std::map<std::string, std::shared_ptr<Object>> objects_;
  std::map<OsHandle, HandleEntry> handles_;
  std::multimap<void*, std::shared_ptr<Object>> views_;
  OsHandle next_handle_ = 0x100;
  WindowHandle next_window_ = 0x10010;
  bool fail_next_map_ = false;
  bool fail_unmaps_ = false;
};

class SimProcess final : public Os {
 public:
  explicit SimProcess(SimKernel& kernel, std::string executable = "C:\\Program Files\\App\\app.exe");
  ~SimProcess() override;

  std::uint32_t pid() const { return pid_; }
  std::string executable;
  std::string library_path = "C:\\Program Files\\Dravolin\\Dravolin.dll";

  OsHandle OpenSection(const char* name) override;
  OsHandle CreateSection(const char* name, std::uint32_t size, bool* existed) override;
  void* MapSection(OsHandle section, std::uint32_t size) override;
  bool UnmapSection(void* base) override;
  void CloseHandle(OsHandle handle) override;

  OsHandle CreateNamedMutex(const char* name) override;
  LockWait WaitMutex(OsHandle mutex, std::uint32_t timeout_ms) override;
  void ReleaseMutex(OsHandle mutex) override;

  Liveness ProbeProcess(std::uint32_t pid) override;
  std::uint32_t TickCount() override { return kernel_.tick; }
  bool ModulePath(bool library, char* buffer, std::size_t capacity) override;

  void LowerAnsi(char* text, std::size_t length) override;
  bool IsLeadByte(std::uint8_t byte) override;

  void EnumTopLevelWindows(WindowVisitor visit, void* context) override;
  std::uint32_t WindowProcessId(WindowHandle window) override;
  bool IsWindow(WindowHandle window) override;
  bool IsWindowVisible(WindowHandle window) override;
  WindowHandle ParentWindow(WindowHandle window) override;

  RegKey RootKey(RegRoot root) override;
  long OpenRegKey(RegKey root, const char* path, std::uint32_t access, RegKey* key) override;
  long CreateRegKey(RegKey root, const char* path, RegKey* key) override;
  long SetRegValue(RegKey key, const char* name, std::uint32_t type, const void* data,
                   std::uint32_t size) override;
  long QueryRegValue(RegKey key, const char* name, void* data, std::uint32_t* size) override;
  void CloseRegKey(RegKey key) override;

  bool TransactPipe(const char* name, const void* request, std::uint32_t request_size, void* reply,
                    std::uint32_t reply_size, std::uint32_t timeout_ms, ServerCheck accept, void* context) override;
  bool LongPath(const char* path, char* buffer, std::size_t capacity) override;
  OsHandle ShellExecuteElevated(const char* file, const char* parameters) override;
  void WaitForProcessEnd(OsHandle process) override;
  bool FileExists(const char* path) override;
  bool SystemDirectory(char* buffer, std::size_t capacity) override;
  bool SystemWow64Directory(char* buffer, std::size_t capacity) override;
  std::uint16_t NativeProcessorArchitecture() override { return kernel_.architecture; }

  std::uint32_t VersionInfoSize(const char* path, std::uint32_t* handle) override;
  bool VersionInfo(const char* path, std::uint32_t handle, std::uint32_t size, void* block) override;
  bool VersionQuery(const void* block, const char* sub_block, const void** value,
                    std::uint32_t* length) override;
  std::uint16_t UserDefaultLangId() override { return kernel_.user_lang; }

 private:
  SimKernel& kernel_;
  std::uint32_t pid_;
  std::map<RegKey, std::string> open_keys_;
  RegKey next_key_ = 0x1000;
};

}  // namespace dravolin::sim
