// A simulated machine for host tests: named objects, processes that live
// and end, a settable tick count, top-level windows, a registry, files,
// version resources and pipe servers. Each SimProcess (sim_process.h) is
// one process on it, so a test can hold several LibraryStates on the same
// sections, as several processes would. Its state is guarded by one lock,
// so that threads standing in for several processes, or for several threads
// of one, can run against it at once; a mutex held by a thread blocks the
// others until it is released.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "platform/os_types.h"

namespace dravolin::sim {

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
  SimKernel(const SimKernel&) = delete;
  SimKernel& operator=(const SimKernel&) = delete;

  // Processes.
  std::uint32_t StartProcess();  // a live process without a library
  // A new process under the id of one that ended: ids are reused.
  void StartProcessWithId(std::uint32_t pid);
  void NameImage(std::uint32_t pid, const std::string& path) {
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    images_[pid] = path;
  }
  void EndProcess(std::uint32_t pid);  // exits; the mutexes it holds become abandoned
  // Opens of the process are refused, whether it runs or not.
  void RefuseOpen(std::uint32_t pid) { refused_open_.insert(pid); }
  bool IsAlive(std::uint32_t pid) const { return live_.count(pid) != 0; }
  // Whether the process that a process handle was opened for has ended
  // (its id may run another process by now).
  bool HasEnded(std::uint32_t pid, std::uint64_t started) const {
    const auto it = live_.find(pid);
    return it == live_.end() || it->second != started;
  }
  bool HasEnded(std::uint32_t pid) const { return ended_.count(pid) != 0; }
  std::atomic<int> probes{0};         // liveness probes made, by every process
  std::atomic<int> process_opens{0};  // handles opened to watch a process, by every process
  std::atomic<int> process_waits{0};  // zero-time waits on watched handles, each up to 64
  // Process handles open now, held by any process; those that `owner` holds.
  int OpenProcessHandles() const;
  std::vector<OsHandle> ProcessHandlesOf(std::uint32_t owner) const;
  // A host's mistake: it closes a handle that is not its own, and the next
  // handle made takes the value.
  void StrayClose(OsHandle handle);
  bool HandleExists(OsHandle handle) const { return handles_.count(handle) != 0; }

  // Named objects.
  void CreateForeignObject(const std::string& name);  // e.g. an event holding a section's name
  bool ObjectExists(const std::string& name) const { return objects_.count(name) != 0; }
  std::uint8_t* SectionBytes(const std::string& name);  // null when absent
  void HoldMutexElsewhere(const std::string& name);     // another live process owns it
  void FailNextMap() { fail_next_map_ = true; }
  void FailUnmaps(bool fail) { fail_unmaps_ = fail; }
  // From now on every call into the seam throws std::bad_alloc, as an
  // allocation that fails inside a system call would surface in C++.
  bool throw_from_calls = false;
  void Hit() const {
    if (throw_from_calls) throw std::bad_alloc();
  }
  // Called at every wait for a mutex, with its name (tests use it to act
  // "while" a writer holds or waits for a lock).
  std::function<void(const std::string& mutex)> on_wait;
  // Called on the creating thread right after a new named object (a
  // section, mutex or event) is created, with its name, before anything is
  // mapped or stored: a test may run other processes "between" a creator's
  // create and its next step.
  std::function<void(const std::string& name)> on_created;
  // Threads now blocked in a wait for a mutex that another thread holds.
  std::atomic<int> blocked_waits{0};
  // Calls about processes, windows and the locale made by a thread while it
  // held a mutex: the writers make them before they take their lock. The
  // one call allowed under it, a probe that confirms an id a probe before
  // the lock found gone, is counted apart.
  std::atomic<int> calls_under_lock{0};
  std::atomic<int> confirmations_under_lock{0};
  void NoteCall();
  void NoteProbe(std::uint32_t pid, bool gone);

  // Time.
  std::atomic<std::uint32_t> tick{1000000};

  // Code page: 1252 (single byte) or 932 (Shift-JIS lead bytes).
  int code_page = 1252;

  // Windows, in enumeration order.
  WindowHandle AddWindow(std::uint32_t pid, bool visible = true, WindowHandle owner = 0);
  void DestroyWindow(WindowHandle window);
  std::vector<SimWindow> windows;
  int window_enumerations = 0;

  // Registry: keys are "ROOT\path" with the path folded to lower case.
  std::set<std::string> refused_keys;   // opens and creates answer access denied
  std::set<std::string> readonly_keys;  // values cannot be written
  std::map<std::string, std::map<std::string, std::vector<std::uint8_t>>> registry;
  std::set<std::string> registry_keys;

  // Files, system, version resources.
  std::set<std::string> files;
  std::string system_directory = "C:\\windows\\system32";
  std::string wow64_directory;     // empty: GetSystemWow64DirectoryA is unavailable
  std::uint16_t architecture = 0;  // PROCESSOR_ARCHITECTURE_INTEL
  std::uint16_t user_lang = 0x0409;
  std::map<std::string, std::map<std::string, std::vector<std::uint8_t>>> version_resources;

  // Pipes and shell.
  using PipeServer =
      std::function<bool(const void* request, std::uint32_t size, void* reply, std::uint32_t reply_size)>;
  std::map<std::string, PipeServer> pipes;
  std::string pipe_server_image = "C:\\Program Files\\Dravolin\\NorvikMng.exe";  // who serves the pipes
  bool pipe_server_owner_trusted = true;  // the pipe's owner is SYSTEM, the administrators or the caller
  bool pipe_server_openable = true;       // the server's process can be opened
  int pipe_calls = 0;
  std::uint32_t last_pipe_wait_ms = 0;
  std::function<bool(const std::string& file, const std::string& params)> on_elevated_start;
  int elevated_starts = 0;

 private:
  friend class SimSections;
  friend class SimProcesses;
  friend class SimWindows;
  struct Object;
  struct HandleEntry {
    std::uint32_t pid;
    std::shared_ptr<Object> object;
  };

  OsHandle NewHandle(std::uint32_t pid, std::shared_ptr<Object> object);
  void DropName(const std::shared_ptr<Object>& object);

  std::recursive_mutex mutex_;            // the kernel's own state
  std::condition_variable_any released_;  // a mutex was released or abandoned
  std::uint32_t next_pid_ = 100;
  std::uint64_t next_start_ = 1;                 // a process's start time, never reused
  std::map<std::uint32_t, std::uint64_t> live_;  // running processes: id -> start time
  std::set<std::uint32_t> ended_;
  std::set<std::uint32_t> refused_open_;
  std::map<std::uint32_t, std::string> images_;  // executables of processes with a library
  std::map<std::string, std::shared_ptr<Object>> objects_;
  std::map<OsHandle, HandleEntry> handles_;
  std::set<std::uint32_t> probed_gone_;  // ids a probe outside any lock found gone
  bool ThisThreadHoldsAMutex() const;    // under mutex_
  std::multimap<void*, std::shared_ptr<Object>> views_;
  OsHandle next_handle_ = 0x100;
  OsHandle reused_handle_ = 0;  // the value of the next handle made, when not 0
  WindowHandle next_window_ = 0x10010;
  bool fail_next_map_ = false;
  bool fail_unmaps_ = false;
};

}  // namespace dravolin::sim
