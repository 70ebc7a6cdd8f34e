#include <cstring>
#include <vector>

#include "platform/sim/sim_objects.h"
#include "platform/sim/sim_process.h"

namespace dravolin::sim {

OsHandle SimSections::OpenSection(const char* name) {
  kernel_.Hit();
  auto it = kernel_.objects_.find(name);
  if (it == kernel_.objects_.end() || it->second->type != SimKernel::Object::Type::kSection) return 0;
  return kernel_.NewHandle(pid_, it->second);
}

OsHandle SimSections::CreateSection(const char* name, std::uint32_t size, bool* existed) {
  kernel_.Hit();
  auto it = kernel_.objects_.find(name);
  *existed = it != kernel_.objects_.end();
  if (*existed) {
    if (it->second->type != SimKernel::Object::Type::kSection) return 0;
    return kernel_.NewHandle(pid_, it->second);
  }
  auto object = std::make_shared<SimKernel::Object>();
  object->type = SimKernel::Object::Type::kSection;
  object->name = name;
  object->size = size;
  object->bytes = std::make_unique<std::uint8_t[]>(size);
  kernel_.objects_[name] = object;
  return kernel_.NewHandle(pid_, object);
}

void* SimSections::MapSection(OsHandle section, std::uint32_t size) {
  kernel_.Hit();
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
  if (kernel_.fail_unmaps_) return false;
  auto it = kernel_.views_.find(base);
  if (it == kernel_.views_.end()) return false;
  auto object = it->second;
  kernel_.views_.erase(it);
  kernel_.DropName(object);
  return true;
}

void SimSections::CloseHandle(OsHandle handle) {
  auto it = kernel_.handles_.find(handle);
  if (it == kernel_.handles_.end()) return;
  auto object = it->second.object;
  kernel_.handles_.erase(it);
  kernel_.DropName(object);
}

void SimSections::CloseAll() {
  std::vector<OsHandle> mine;
  for (auto& [handle, entry] : kernel_.handles_)
    if (entry.pid == pid_) mine.push_back(handle);
  for (OsHandle handle : mine) CloseHandle(handle);
}

OsHandle SimSections::CreateNamedMutex(const char* name) {
  kernel_.Hit();
  auto& object = kernel_.objects_[name];
  if (!object) {
    object = std::make_shared<SimKernel::Object>();
    object->type = SimKernel::Object::Type::kMutex;
    object->name = name;
  } else if (object->type != SimKernel::Object::Type::kMutex) {
    return 0;
  }
  return kernel_.NewHandle(pid_, object);
}

// Single-threaded: a mutex held by another live process would never be
// released during the wait, so the wait times out at once.
LockWait SimSections::WaitMutex(OsHandle mutex, std::uint32_t /*timeout_ms*/) {
  kernel_.Hit();
  auto it = kernel_.handles_.find(mutex);
  if (it == kernel_.handles_.end()) return LockWait::kFailed;
  SimKernel::Object& m = *it->second.object;
  if (kernel_.on_wait) kernel_.on_wait(m.name);
  if (m.owner != 0 && m.owner != pid_) return LockWait::kTimedOut;
  m.owner = pid_;
  ++m.recursion;
  if (m.abandoned) {
    m.abandoned = false;
    return LockWait::kAbandoned;
  }
  return LockWait::kAcquired;
}

void SimSections::ReleaseMutex(OsHandle mutex) {
  auto it = kernel_.handles_.find(mutex);
  if (it == kernel_.handles_.end()) return;
  SimKernel::Object& m = *it->second.object;
  if (m.owner == pid_ && --m.recursion == 0) m.owner = 0;
}

}  // namespace dravolin::sim
