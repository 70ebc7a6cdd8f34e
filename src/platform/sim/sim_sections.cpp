#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/last_error.h"
#include "platform/sim/sim_objects.h"
#include "platform/sim/sim_os.h"

namespace dravolin::sim {
namespace {

// The system's codes for the outcomes a caller may see in its last error.
constexpr std::uint32_t kFileNotFound = 2;
constexpr std::uint32_t kAlreadyExists = 183;

using KernelLock = std::unique_lock<std::recursive_mutex>;

}  // namespace

OsHandle SimSections::OpenSection(const char* name) {
  kernel_.Hit();
  const KernelLock lock(kernel_.mutex_);
  auto it = kernel_.objects_.find(name);
  // A name held by another type gives the same answer and last error as a name that does not
  // exist.
  if (it == kernel_.objects_.end() || it->second->type != SimKernel::Object::Type::kSection) {
    SetThreadLastError(kFileNotFound);
    return 0;
  }
  return kernel_.NewHandle(pid_, it->second);
}

OsHandle SimSections::CreateSection(const char* name, std::uint32_t size, bool* existed) {
  kernel_.Hit();
  OsHandle handle = 0;
  {
    const KernelLock lock(kernel_.mutex_);
    auto it = kernel_.objects_.find(name);
    *existed = it != kernel_.objects_.end();
    if (*existed) {
      if (it->second->type != SimKernel::Object::Type::kSection) return 0;
      SetThreadLastError(kAlreadyExists);
      return kernel_.NewHandle(pid_, it->second);
    }
    auto object = std::make_shared<SimKernel::Object>();
    object->type = SimKernel::Object::Type::kSection;
    object->name = name;
    object->size = size;
    object->bytes = std::make_unique<std::uint8_t[]>(size);  // zero-filled, as the system's are
    kernel_.objects_[name] = object;
    handle = kernel_.NewHandle(pid_, object);
  }
  if (kernel_.on_created) kernel_.on_created(name);
  return handle;
}

void* SimSections::MapSection(OsHandle section, std::uint32_t size) {
  kernel_.Hit();
  const KernelLock lock(kernel_.mutex_);
  if (kernel_.fail_next_map_) {
    kernel_.fail_next_map_ = false;
    return nullptr;
  }
  auto it = kernel_.handles_.find(section);
  if (it == kernel_.handles_.end() || it->second.object->size < size) return nullptr;
  void* base = it->second.object->bytes.get();
  // Every view of one section shares the same bytes; each map holds one reference.
  kernel_.views_.emplace(base, it->second.object);
  return base;
}

bool SimSections::UnmapSection(void* base) {
  const KernelLock lock(kernel_.mutex_);
  if (kernel_.fail_unmaps_) return false;
  auto it = kernel_.views_.find(base);
  if (it == kernel_.views_.end()) return false;
  // The copy keeps the object for DropName, which expects exactly one reference held by its
  // caller.
  auto object = it->second;
  kernel_.views_.erase(it);
  kernel_.DropName(object);
  return true;
}

void SimSections::CloseHandle(OsHandle handle) {
  const KernelLock lock(kernel_.mutex_);
  auto it = kernel_.handles_.find(handle);
  if (it == kernel_.handles_.end()) return;
  auto object = it->second.object;
  kernel_.handles_.erase(it);
  kernel_.DropName(object);
}

void SimSections::CloseAll() {
  const KernelLock lock(kernel_.mutex_);
  std::vector<OsHandle> mine;
  for (auto& [handle, entry] : kernel_.handles_)
    if (entry.pid == pid_) mine.push_back(handle);
  // CloseHandle takes the kernel lock again, which works because that mutex is recursive.
  for (OsHandle handle : mine) CloseHandle(handle);
}

OsHandle SimSections::CreateNamed(const char* name, int type, bool* existed, bool initially_set) {
  kernel_.Hit();
  const auto wanted = static_cast<SimKernel::Object::Type>(type);
  OsHandle handle = 0;
  bool made = false;
  {
    const KernelLock lock(kernel_.mutex_);
    auto& object = kernel_.objects_[name];
    made = object == nullptr;
    if (existed != nullptr) *existed = !made;
    if (made) {
      object = std::make_shared<SimKernel::Object>();
      object->type = wanted;
      object->name = name;
      object->set = initially_set;
    } else if (object->type != wanted) {
      return 0;
    } else {
      SetThreadLastError(kAlreadyExists);
    }
    handle = kernel_.NewHandle(pid_, object);
  }
  if (made && kernel_.on_created) kernel_.on_created(name);
  return handle;
}

OsHandle SimSections::CreateNamedMutex(const char* name) {
  return CreateNamed(name, static_cast<int>(SimKernel::Object::Type::kMutex));
}

OsHandle SimSections::OpenNamedMutex(const char* name) {
  kernel_.Hit();
  const KernelLock lock(kernel_.mutex_);
  auto it = kernel_.objects_.find(name);
  if (it == kernel_.objects_.end() || it->second->type != SimKernel::Object::Type::kMutex) return 0;
  return kernel_.NewHandle(pid_, it->second);
}

// A mutex held by another thread is waited for, up to the time-out. One
// held by a stand-in outside the test, or by this same thread acting as
// another process, would never be released during the wait: the wait times
// out at once.
LockWait SimSections::WaitMutex(OsHandle mutex, std::uint32_t timeout_ms) {
  kernel_.Hit();
  if (kernel_.on_wait) {
    std::string name;
    {
      const KernelLock lock(kernel_.mutex_);
      auto it = kernel_.handles_.find(mutex);
      if (it != kernel_.handles_.end()) name = it->second.object->name;
    }
    // The hook gets a copy of the name and runs unlocked. It may close the handle or release the
    // mutex, so the handle is looked up afresh afterwards.
    kernel_.on_wait(name);
  }
  KernelLock lock(kernel_.mutex_);
  auto it = kernel_.handles_.find(mutex);
  if (it == kernel_.handles_.end()) return LockWait::kFailed;
  // Holds the object through the wait: the lock is free while the thread sleeps, and another
  // thread could close the last handle.
  const std::shared_ptr<SimKernel::Object> held = it->second.object;
  SimKernel::Object& m = *held;
  const std::thread::id self = std::this_thread::get_id();
  // Both the pid and the thread must match, so a second thread of the owning process has to wait
  // like a stranger.
  const auto mine_or_free = [&] { return m.owner == 0 || (m.owner == pid_ && m.owner_thread == self); };
  if (!mine_or_free()) {
    if (m.owner_thread == std::thread::id() || m.owner_thread == self) return LockWait::kTimedOut;
    ++kernel_.blocked_waits;
    // Sleeps with the lock released and tests the condition at each wake, so of several waiters
    // one takes the mutex and the others sleep on for the rest of their time.
    const bool had = kernel_.released_.wait_for(lock, std::chrono::milliseconds(timeout_ms), mine_or_free);
    --kernel_.blocked_waits;
    if (!had) return LockWait::kTimedOut;
  }
  m.owner = pid_;
  m.owner_thread = self;
  ++m.recursion;
  if (m.abandoned) {
    m.abandoned = false;
    return LockWait::kAbandoned;
  }
  return LockWait::kAcquired;
}

void SimSections::ReleaseMutex(OsHandle mutex) {
  const KernelLock lock(kernel_.mutex_);
  auto it = kernel_.handles_.find(mutex);
  if (it == kernel_.handles_.end()) return;
  SimKernel::Object& m = *it->second.object;
  // The count is lowered only for the owning process and thread. A mutex taken twice stays held
  // after the first release.
  if (m.owner == pid_ && m.owner_thread == std::this_thread::get_id() && --m.recursion == 0) {
    m.owner = 0;
    m.owner_thread = {};
    // Waiters for all mutexes share this one condition variable, so waking a single thread might
    // reach one that waits for another mutex.
    kernel_.released_.notify_all();
  }
}

LockState SimSections::QueryMutex(OsHandle mutex) {
  const KernelLock lock(kernel_.mutex_);
  auto it = kernel_.handles_.find(mutex);
  if (it == kernel_.handles_.end() || it->second.object->type != SimKernel::Object::Type::kMutex)
    return LockState::kUnknown;
  const SimKernel::Object& m = *it->second.object;
  // Tested before the owner, since an abandoned mutex has owner 0 too and would otherwise read as
  // free.
  if (m.abandoned) return LockState::kAbandoned;
  return m.owner == 0 ? LockState::kFree : LockState::kHeld;
}

OsHandle SimSections::CreateNamedEvent(const char* name, bool initially_set, bool* existed) {
  return CreateNamed(name, static_cast<int>(SimKernel::Object::Type::kEvent), existed, initially_set);
}

bool SimSections::IsEventSet(OsHandle event) {
  kernel_.Hit();
  const KernelLock lock(kernel_.mutex_);
  auto it = kernel_.handles_.find(event);
  // An unknown handle reads as an event that is not set.
  return it != kernel_.handles_.end() && it->second.object->set;
}

void SimSections::SetEvent(OsHandle event) {
  const KernelLock lock(kernel_.mutex_);
  auto it = kernel_.handles_.find(event);
  // The flag belongs to the object, so every handle to the event sees it, and no method here
  // clears it again.
  if (it != kernel_.handles_.end()) it->second.object->set = true;
}

void SimSections::ResetEvent(OsHandle event) {
  const KernelLock lock(kernel_.mutex_);
  auto it = kernel_.handles_.find(event);
  if (it != kernel_.handles_.end()) it->second.object->set = false;
}

}  // namespace dravolin::sim
