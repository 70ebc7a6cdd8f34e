#include "platform/sim/sim_kernel.h"

#include <algorithm>
#include <utility>

#include "platform/last_error.h"
#include "platform/sim/sim_objects.h"

namespace dravolin::sim {

SimKernel::SimKernel() = default;
SimKernel::~SimKernel() = default;

}  // namespace dravolin::sim

namespace dravolin {
namespace {
thread_local std::uint32_t g_last_error = 0;
}  // namespace
std::uint32_t ThreadLastError() { return g_last_error; }
void SetThreadLastError(std::uint32_t value) { g_last_error = value; }
}  // namespace dravolin

namespace dravolin::sim {

std::uint32_t SimKernel::StartProcess() {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  next_pid_ += 4;
  live_[next_pid_] = next_start_++;
  return next_pid_;
}

void SimKernel::StartProcessWithId(std::uint32_t pid) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  ended_.erase(pid);
  live_[pid] = next_start_++;
}

void SimKernel::EndProcess(std::uint32_t pid) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  // Only a live process moves to the ended set, so an id that was never started does not count as
  // ended.
  if (live_.erase(pid) != 0) ended_.insert(pid);
  for (auto& entry : objects_) {
    Object& object = *entry.second;
    if (object.type == Object::Type::kMutex && object.owner == pid) {
      object.owner = 0;
      object.owner_thread = {};
      object.recursion = 0;
      object.abandoned = true;
    }
  }
  // Wakes the blocked waiters so that they can look at the mutexes again, now without an owner.
  released_.notify_all();
}

int SimKernel::OpenProcessHandles() const {
  int n = 0;
  for (const auto& entry : handles_) n += entry.second.object->type == Object::Type::kProcess ? 1 : 0;
  return n;
}

std::vector<OsHandle> SimKernel::ProcessHandlesOf(std::uint32_t owner) const {
  std::vector<OsHandle> held;
  for (const auto& [handle, entry] : handles_)
    if (entry.pid == owner && entry.object->type == Object::Type::kProcess) held.push_back(handle);
  return held;
}

void SimKernel::StrayClose(OsHandle handle) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  handles_.erase(handle);
  reused_handle_ = handle;
}

bool SimKernel::ThisThreadHoldsAMutex() const {
  const std::thread::id self = std::this_thread::get_id();
  for (const auto& entry : objects_)
    if (entry.second->type == Object::Type::kMutex && entry.second->owner != 0 && entry.second->owner_thread == self)
      return true;
  return false;
}

void SimKernel::NoteCall() {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (ThisThreadHoldsAMutex()) ++calls_under_lock;
}

void SimKernel::NoteProbe(std::uint32_t pid, bool gone) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (!ThisThreadHoldsAMutex()) {
    if (gone) probed_gone_.insert(pid);
    return;
  }
  if (probed_gone_.count(pid) != 0) {
    ++confirmations_under_lock;
  } else {
    ++calls_under_lock;
  }
}

void SimKernel::CreateForeignObject(const std::string& name) {
  auto object = std::make_shared<Object>();
  object->type = Object::Type::kForeign;
  object->name = name;
  objects_[name] = object;
  // Process ids start above 100, so owner 0 matches no simulated process.
  NewHandle(0, object);  // held by a process outside the test
}

std::uint8_t* SimKernel::SectionBytes(const std::string& name) {
  auto it = objects_.find(name);
  return it == objects_.end() || it->second->type != Object::Type::kSection ? nullptr : it->second->bytes.get();
}

void SimKernel::HoldMutexElsewhere(const std::string& name) {
  const std::lock_guard<std::recursive_mutex> lock(mutex_);
  // StartProcess takes the same lock again, which works because the lock is recursive.
  const std::uint32_t holder = StartProcess();
  auto& object = objects_[name];
  if (!object) {
    object = std::make_shared<Object>();
    object->type = Object::Type::kMutex;
    object->name = name;
    NewHandle(holder, object);
  }
  object->owner = holder;
  // An empty thread id equals that of no running thread, so NoteCall never charges this mutex to a
  // caller.
  object->owner_thread = {};
  object->recursion = 1;
}

WindowHandle SimKernel::AddWindow(std::uint32_t pid, bool visible, WindowHandle owner) {
  next_window_ += 2;
  windows.push_back({next_window_, pid, visible, owner});
  return next_window_;
}

void SimKernel::DestroyWindow(WindowHandle window) {
  windows.erase(std::remove_if(windows.begin(), windows.end(), [&](const SimWindow& w) { return w.handle == window; }),
                windows.end());
}

OsHandle SimKernel::NewHandle(std::uint32_t pid, std::shared_ptr<Object> object) {
  OsHandle handle = std::exchange(reused_handle_, 0);
  if (handle == 0) handle = next_handle_ += 4;
  handles_[handle] = {pid, std::move(object)};
  return handle;
}

// A name lives while a handle or view refers to its object.
void SimKernel::DropName(const std::shared_ptr<Object>& object) {
  auto it = objects_.find(object->name);
  // The two references allowed for are the table's and the caller's; a third, such as another
  // handle, keeps the name. The identity check spares a newer object that has taken over the same
  // name.
  if (it != objects_.end() && it->second == object && object.use_count() <= 2) objects_.erase(it);
}

}  // namespace dravolin::sim
