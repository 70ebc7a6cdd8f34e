// A simulated process, and its processes interface: liveness probes and
// module paths.
#include "platform/last_error.h"
#include "platform/sim/sim_objects.h"
#include "platform/sim/sim_os.h"
#include "platform/sim/sim_text.h"

namespace dravolin::sim {

SimProcess::SimProcess(SimKernel& kernel, std::string executable)
    : kernel_(kernel),
      pid_(kernel.StartProcess()),
      sections(kernel, pid_),
      processes(kernel, pid_),
      locale(kernel),
      windows(kernel),
      registry(kernel),
      shell(kernel),
      files(kernel) {
  processes.executable = std::move(executable);
  // Recorded with the kernel so that ProcessImagePath, called from any process on it, can answer
  // for this pid.
  kernel.NameImage(pid_, processes.executable);
}

SimProcess::~SimProcess() {
  // The pid must end before CloseAll, so that the mutexes it holds are marked abandoned while its
  // handles still exist.
  kernel_.EndProcess(pid_);
  sections.CloseAll();
}

ProcessProbe SimProcesses::ProbeProcess(std::uint32_t pid) {
  constexpr std::uint32_t kInvalidParameter = 87;  // what a failed open of a gone process leaves
  kernel_.Hit();
  const std::lock_guard<std::recursive_mutex> lock(kernel_.mutex_);
  ++kernel_.probes;
  ProcessProbe found = ProcessProbe::kNoSuchProcess;
  if (kernel_.refused_open_.count(pid)) {
    found = ProcessProbe::kAccessDenied;
  } else if (kernel_.IsAlive(pid)) {
    found = ProcessProbe::kRunning;
  } else if (kernel_.HasEnded(pid)) {
    found = ProcessProbe::kExited;
  } else {
    SetThreadLastError(kInvalidParameter);
  }
  kernel_.NoteProbe(pid, found == ProcessProbe::kExited || found == ProcessProbe::kNoSuchProcess);
  return found;
}

OsHandle SimProcesses::OpenProcessToWatch(std::uint32_t pid, ProcessProbe* why) {
  constexpr std::uint32_t kInvalidParameter = 87;
  kernel_.Hit();
  kernel_.NoteCall();
  const std::lock_guard<std::recursive_mutex> lock(kernel_.mutex_);
  ++kernel_.process_opens;
  if (kernel_.refused_open_.count(pid)) {
    *why = ProcessProbe::kAccessDenied;
    return 0;
  }
  if (!kernel_.IsAlive(pid) && !kernel_.HasEnded(pid)) {
    SetThreadLastError(kInvalidParameter);
    *why = ProcessProbe::kNoSuchProcess;
    return 0;
  }
  auto object = std::make_shared<SimKernel::Object>();
  object->type = SimKernel::Object::Type::kProcess;
  object->process = pid;
  // An ended process's object lives on while handles name it; its start
  // time is then one that no running process has.
  const auto running = kernel_.live_.find(pid);
  object->started = running != kernel_.live_.end() ? running->second : 0;
  return kernel_.NewHandle(pid_, std::move(object));
}

OsHandle SimProcesses::DuplicateWatch(OsHandle handle) {
  kernel_.Hit();
  kernel_.NoteCall();
  const std::lock_guard<std::recursive_mutex> lock(kernel_.mutex_);
  auto it = kernel_.handles_.find(handle);
  if (it == kernel_.handles_.end()) return 0;
  return kernel_.NewHandle(pid_, it->second.object);
}

// A waitable object that a wait would find signalled: a process that
// ended, an event that is set.
bool SimProcesses::Signalled(const SimKernel::Object& object) const {
  if (object.type == SimKernel::Object::Type::kProcess) return kernel_.HasEnded(object.process, object.started);
  return object.type == SimKernel::Object::Type::kEvent && object.set;
}

// One wait over `handles`: the first whose object is `signalled` (or not),
// kWaitFailed at a closed handle, or `count` when none is.
int SimProcesses::FirstInState(const OsHandle* handles, int count, bool signalled) {
  kernel_.Hit();
  kernel_.NoteCall();
  const std::lock_guard<std::recursive_mutex> lock(kernel_.mutex_);
  ++kernel_.process_waits;
  for (int i = 0; i < count; ++i) {
    auto it = kernel_.handles_.find(handles[i]);
    if (it == kernel_.handles_.end()) return kWaitFailed;
    if (Signalled(*it->second.object) == signalled) return i;  // any waitable object answers
  }
  return count;
}

bool SimProcesses::AllEnded(const OsHandle* handles, int count) { return FirstInState(handles, count, false) == count; }

int SimProcesses::EndedAmong(const OsHandle* handles, int count) {
  const int first = FirstInState(handles, count, true);
  return first == count ? kNoneEnded : first;
}

bool SimProcesses::StillNames(OsHandle handle, std::uint32_t pid) {
  kernel_.Hit();
  kernel_.NoteCall();
  const std::lock_guard<std::recursive_mutex> lock(kernel_.mutex_);
  auto it = kernel_.handles_.find(handle);
  if (it == kernel_.handles_.end()) return false;
  const SimKernel::Object& object = *it->second.object;
  return object.type == SimKernel::Object::Type::kProcess && object.process == pid;
}

void SimProcesses::CloseWatch(OsHandle handle) {
  const std::lock_guard<std::recursive_mutex> lock(kernel_.mutex_);
  // A watched object has no name, so there is none to drop.
  kernel_.handles_.erase(handle);
}

PathLookup SimProcesses::ProcessImagePath(std::uint32_t pid, char* buffer, std::size_t capacity) {
  kernel_.Hit();
  const std::lock_guard<std::recursive_mutex> lock(kernel_.mutex_);
  auto it = kernel_.images_.find(pid);
  // A path that does not fit gives kNone and an empty string, whereas ModulePath cuts it.
  if (it == kernel_.images_.end() || !kernel_.IsAlive(pid) || !CopyOut(it->second, buffer, capacity)) {
    buffer[0] = '\0';
    return PathLookup::kNone;
  }
  return PathLookup::kWhole;
}

// An empty path is one that cannot be read; a longer one than the buffer is
// cut, as the system cuts it.
PathLookup SimProcesses::ModulePath(Module module, char* buffer, std::size_t capacity) {
  kernel_.Hit();
  const std::string& path = module == Module::kLibrary ? library_path : executable;
  if (path.empty()) {
    buffer[0] = '\0';
    return PathLookup::kNone;
  }
  if (CopyOut(path, buffer, capacity)) return PathLookup::kWhole;
  // With a capacity of 8, seven characters are copied and the terminator goes to index 7. The
  // capacity must be at least 1.
  path.copy(buffer, capacity - 1);
  buffer[capacity - 1] = '\0';
  return PathLookup::kCut;
}

}  // namespace dravolin::sim
