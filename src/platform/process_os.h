// Processes, time and the paths of modules.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/os_types.h"

namespace dravolin {

enum class Module { kExecutable, kLibrary };

// What a module-path lookup gave: the whole path, the path cut to the
// buffer (its first capacity - 1 characters, terminated), or nothing.
enum class PathLookup { kWhole, kCut, kNone };

// The buffer of a module's path, the host executable's and this library's:
// the system gives at most kModulePathCapacity - 1 characters of a longer
// path, cut from the end.
constexpr std::size_t kModulePathCapacity = 2048;

class ProcessOs {
 public:
  // Opens the process for a zero-time wait: running, exited, no such
  // process, or an open this caller is refused.
  virtual ProcessProbe ProbeProcess(std::uint32_t pid) = 0;
  // A handle that can wait for the process's end and tell its id, kept
  // across sweeps; 0 when the process cannot be opened, and then *why is
  // kNoSuchProcess or kAccessDenied.
  virtual OsHandle OpenProcessToWatch(std::uint32_t pid, ProcessProbe* why) = 0;
  // A second handle to the process a watch handle refers to; 0 on failure.
  virtual OsHandle DuplicateWatch(OsHandle handle) = 0;
  // A zero-time wait on up to kMaxWatchedAtOnce such handles: the index of
  // one whose process has ended, kNoneEnded, or kWaitFailed.
  static constexpr int kMaxWatchedAtOnce = 64;
  static constexpr int kNoneEnded = -1;
  static constexpr int kWaitFailed = -2;
  virtual int EndedAmong(const OsHandle* handles, int count) = 0;
  // Whether the processes of all of them have ended, in one zero-time wait.
  virtual bool AllEnded(const OsHandle* handles, int count) = 0;
  // Whether a watch handle still refers to a process of this id. The
  // handles live in a host process, which may close one by mistake and
  // have its value reused for an object of its own.
  virtual bool StillNames(OsHandle handle, std::uint32_t pid) = 0;
  virtual void CloseWatch(OsHandle handle) = 0;
  virtual std::uint32_t TickCount() = 0;
  // Full path of the host executable or of this library; the buffer always
  // holds a terminated text (empty for kNone).
  virtual PathLookup ModulePath(Module module, char* buffer, std::size_t capacity) = 0;
  // Full path of another process's executable, where it may be opened.
  virtual PathLookup ProcessImagePath(std::uint32_t pid, char* buffer, std::size_t capacity) = 0;

 protected:
  ~ProcessOs() = default;
};

}  // namespace dravolin
