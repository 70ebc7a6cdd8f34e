/*
 * Runs an operating system in memory for simulated processes: named sections and mutexes, windows,
 * a registry, pipes, files and version blocks. The shared state lies in a SimKernel, while a
 * SimProcess keeps its pid, its paths and its open registry keys. Calls on sections and mutexes go
 * from a handle through the kernel's handle table to a counted object, and a name goes away with
 * the last handle or view of its object. When a process is destroyed, its mutexes are first marked
 * abandoned and its handles are then closed.
 */
#include "platform/sim/sim_os.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace dravolin::sim {

// One struct serves every type of object, so the type decides which fields count: bytes and size
// for a section; owner, recursion and abandoned for a mutex.
struct SimKernel::Object {
  enum class Type { kSection, kMutex, kForeign, kProcess } type;
  std::string name;
  std::unique_ptr<std::uint8_t[]> bytes;  // sized exactly, so ASan sees overruns
  std::uint32_t size = 0;
  // An owner of 0 means the mutex is free, which is why no simulated process may have pid 0.
  std::uint32_t owner = 0;  // mutex owner pid
  int recursion = 0;
  bool abandoned = false;
};

namespace {
constexpr long kErrorFileNotFound = 2;
constexpr long kErrorAccessDenied = 5;
constexpr long kErrorInvalidHandle = 6;
constexpr long kErrorMoreData = 234;

std::string Lower(std::string s) {
  // std::tolower is undefined for negative values other than EOF, so bytes above 0x7F must pass
  // through unsigned char first.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool CopyOut(const std::string& s, char* buffer, std::size_t capacity) {
  // The terminator needs room too: "abc" fits a capacity of 4 but not of 3. A buffer that is too
  // small is left untouched, so callers that promise an empty string must write it themselves.
  if (s.size() + 1 > capacity) return false;
  std::memcpy(buffer, s.c_str(), s.size() + 1);
  return true;
}

// KeyName indexes this table by the distance from kRootBase, so the order is fixed: 0x80000002 is
// entry 2, HKLM.
constexpr const char* kRootNames[] = {"HKCR", "HKCU", "HKLM", "HKU", "HKPD", "HKCC", "HKDD"};
constexpr RegKey kRootBase = 0x80000000u;
}  // namespace

SimKernel::SimKernel() = default;
SimKernel::~SimKernel() = default;

std::uint32_t SimKernel::StartProcess() {
  next_pid_ += 4;
  live_.insert(next_pid_);
  return next_pid_;
}

// A mutex the process still holds becomes free but marked, and the next WaitMutex on it reports
// the abandonment. Clearing the recursion lets the new owner count from 1 again.
void SimKernel::EndProcess(std::uint32_t pid) {
  live_.erase(pid);
  for (auto& [name, object] : objects_) {
    if (object->type == Object::Type::kMutex && object->owner == pid) {
      object->owner = 0;
      object->recursion = 0;
      object->abandoned = true;
    }
  }
}

void SimKernel::CreateForeignObject(const std::string& name) {
  auto object = std::make_shared<Object>();
  object->type = Object::Type::kForeign;
  object->name = name;
  // This replaces an object that already has the name. Older handles keep their own object, and
  // the name now leads to the new one.
  objects_[name] = object;
  NewHandle(0, object);  // held by a process outside the test
}

std::uint8_t* SimKernel::SectionBytes(const std::string& name) {
  auto it = objects_.find(name);
  return it == objects_.end() || it->second->type != Object::Type::kSection ? nullptr : it->second->bytes.get();
}

// The holder is a newly started pid that stays alive, so a wait by another process times out until
// EndProcess is called for it. A mutex that does not exist is made with a handle of its own, which
// keeps the name in place.
void SimKernel::HoldMutexElsewhere(const std::string& name) {
  const std::uint32_t holder = StartProcess();
  auto& object = objects_[name];
  if (!object) {
    object = std::make_shared<Object>();
    object->type = Object::Type::kMutex;
    object->name = name;
    NewHandle(holder, object);
  }
  object->owner = holder;
  object->recursion = 1;
}

WindowHandle SimKernel::AddWindow(std::uint32_t pid, bool visible, WindowHandle owner) {
  next_window_ += 2;
  windows.push_back({next_window_, pid, visible, owner});
  return next_window_;
}

void SimKernel::DestroyWindow(WindowHandle window) {
  // std::remove_if moves the windows to keep to the front and erase cuts off the rest. An unknown
  // handle changes nothing.
  windows.erase(std::remove_if(windows.begin(), windows.end(),
                               [&](const SimWindow& w) { return w.handle == window; }),
                windows.end());
}

// Each call makes a separate entry, even for the same object, so every open needs its own close.
// The entry's reference keeps the object alive, and its pid tells the process destructor what to
// close.
OsHandle SimKernel::NewHandle(std::uint32_t pid, std::shared_ptr<Object> object) {
  next_handle_ += 4;
  handles_[next_handle_] = {pid, std::move(object)};
  return next_handle_;
}

// A name lives while a handle or view refers to its object.
void SimKernel::DropName(const std::shared_ptr<Object>& object) {
  // The caller must already have erased its handle or view and still hold one copy. That copy and
  // the name table make a count of 2, so the name goes; one more open handle makes 3 and it stays.
  // Comparing the pointers protects a newer object under the same name.
  auto it = objects_.find(object->name);
  if (it != objects_.end() && it->second == object && object.use_count() <= 2) objects_.erase(it);
}

SimProcess::SimProcess(SimKernel& kernel, std::string exe)
    : executable(std::move(exe)), kernel_(kernel), pid_(kernel.StartProcess()) {}

SimProcess::~SimProcess() {
  kernel_.EndProcess(pid_);
  // The handles are gathered first because CloseHandle erases from handles_, which would
  // invalidate the iterator of a loop still running over it.
  std::vector<OsHandle> mine;
  for (auto& [h, entry] : kernel_.handles_)
    if (entry.pid == pid_) mine.push_back(h);
  for (OsHandle h : mine) CloseHandle(h);
}

OsHandle SimProcess::OpenSection(const char* name) {
  auto it = kernel_.objects_.find(name);
  if (it == kernel_.objects_.end() || it->second->type != SimKernel::Object::Type::kSection) return 0;
  return kernel_.NewHandle(pid_, it->second);
}

// An existing section is opened as it is and the size asked for is ignored; MapSection later
// checks the real size. *existed is also true when another type holds the name and the result is
// 0.
OsHandle SimProcess::CreateSection(const char* name, std::uint32_t size, bool* existed) {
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
  object->bytes.reset(new std::uint8_t[size]);
  // The array form of new used here leaves the bytes unset, so they are cleared by hand.
  std::memset(object->bytes.get(), 0, size);
  kernel_.objects_[name] = object;
  return kernel_.NewHandle(pid_, object);
}

void* SimProcess::MapSection(OsHandle section, std::uint32_t size) {
  if (kernel_.fail_next_map_) {
    // The flag clears itself, so one map fails and the next goes through as usual.
    kernel_.fail_next_map_ = false;
    return nullptr;
  }
  auto it = kernel_.handles_.find(section);
  // A view may ask for less than the section holds but not for more: a section of 64 bytes refuses
  // a size of 65.
  if (it == kernel_.handles_.end() || it->second.object->size < size) return nullptr;
  void* base = it->second.object->bytes.get();
  // Every view of one section shares the same bytes; each map holds one reference.
  kernel_.views_.emplace(base, it->second.object);
  return base;
}

bool SimProcess::UnmapSection(void* base) {
  if (kernel_.fail_unmaps_) return false;
  auto it = kernel_.views_.find(base);
  if (it == kernel_.views_.end()) return false;
  // This copy outlives the erased view, and DropName counts on it when it compares the use count
  // with 2.
  auto object = it->second;
  kernel_.views_.erase(it);
  kernel_.DropName(object);
  return true;
}

void SimProcess::CloseHandle(OsHandle handle) {
  auto it = kernel_.handles_.find(handle);
  if (it == kernel_.handles_.end()) return;
  auto object = it->second.object;
  kernel_.handles_.erase(it);
  kernel_.DropName(object);
}

OsHandle SimProcess::CreateNamedMutex(const char* name) {
  // The lookup adds an empty slot for a new name, which is filled at once. An existing slot is
  // never empty, so its type can be read without a test.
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
LockWait SimProcess::WaitMutex(OsHandle mutex, std::uint32_t) {
  auto it = kernel_.handles_.find(mutex);
  if (it == kernel_.handles_.end()) return LockWait::kFailed;
  SimKernel::Object& m = *it->second.object;
  // The owner may take the mutex again, and each take needs a release: after two waits recursion
  // is 2, the first ReleaseMutex leaves 1, and the second frees it.
  if (m.owner != 0 && m.owner != pid_) return LockWait::kTimedOut;
  m.owner = pid_;
  ++m.recursion;
  // The caller does own the mutex in this case; the result warns that the last owner ended while
  // holding it. Clearing the flag makes the warning appear once.
  if (m.abandoned) {
    m.abandoned = false;
    return LockWait::kAbandoned;
  }
  return LockWait::kAcquired;
}

void SimProcess::ReleaseMutex(OsHandle mutex) {
  auto it = kernel_.handles_.find(mutex);
  if (it == kernel_.handles_.end()) return;
  SimKernel::Object& m = *it->second.object;
  // The owner test comes first, so a release by another process does not touch the count.
  if (m.owner == pid_ && --m.recursion == 0) m.owner = 0;
}

Liveness SimProcess::ProbeProcess(std::uint32_t pid) {
  // A refusal to open counts as a sign of life, so a refused pid is reported alive whether or not
  // it is in the live set.
  if (kernel_.refused_open_.count(pid)) return Liveness::kAlive;
  return kernel_.IsAlive(pid) ? Liveness::kAlive : Liveness::kGone;
}

bool SimProcess::ModulePath(bool library, char* buffer, std::size_t capacity) {
  if (CopyOut(library ? library_path : executable, buffer, capacity)) return true;
  // The path is not cut to fit. The caller gets an empty string, so the buffer must hold at least
  // one byte.
  buffer[0] = '\0';
  return false;
}

bool SimProcess::IsLeadByte(std::uint8_t b) {
  return kernel_.code_page == 932 && ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC));
}

// Lowers ASCII capitals and, in 1252, the Latin-1 capitals; a double-byte
// character is one unit whose trail byte is never touched.
void SimProcess::LowerAnsi(char* text, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    auto b = static_cast<std::uint8_t>(text[i]);
    if (IsLeadByte(b)) {
      // A lead byte at the very end is harmless: i moves past length and the loop stops.
      ++i;
      continue;
    }
    if (b >= 'A' && b <= 'Z') b = static_cast<std::uint8_t>(b + 32);
    else if (kernel_.code_page == 1252 && b >= 0xC0 && b <= 0xDE && b != 0xD7) b = static_cast<std::uint8_t>(b + 32);
    text[i] = static_cast<char>(b);
  }
}

void SimProcess::EnumTopLevelWindows(WindowVisitor visit, void* context) {
  // The walk runs over a copy, so the visitor may add or destroy windows. One destroyed during the
  // walk is still visited.
  const std::vector<SimWindow> snapshot = kernel_.windows;
  for (const SimWindow& w : snapshot)
    if (!visit(w.handle, context)) return;
}

namespace {
const SimWindow* FindWindow(const SimKernel& k, WindowHandle h) {
  for (const SimWindow& w : k.windows)
    if (w.handle == h) return &w;
  return nullptr;
}
}  // namespace

std::uint32_t SimProcess::WindowProcessId(WindowHandle window) {
  const SimWindow* w = FindWindow(kernel_, window);
  return w ? w->pid : 0;
}
bool SimProcess::IsWindow(WindowHandle window) { return FindWindow(kernel_, window) != nullptr; }
bool SimProcess::IsWindowVisible(WindowHandle window) {
  const SimWindow* w = FindWindow(kernel_, window);
  return w && w->visible;
}
WindowHandle SimProcess::ParentWindow(WindowHandle window) {
  const SimWindow* w = FindWindow(kernel_, window);
  return w ? w->owner : 0;
}

RegKey SimProcess::RootKey(RegRoot root) { return kRootBase + static_cast<RegKey>(root); }

namespace {
std::string KeyName(RegKey root, const char* path) {
  // Testing the lower bound first keeps the subtraction below from wrapping. Keys handed out by
  // OpenRegKey are not roots and give an empty name, which callers report as an invalid handle.
  if (root < kRootBase || root > kRootBase + 6) return {};
  return std::string(kRootNames[root - kRootBase]) + "\\" + Lower(path ? path : "");
}
}  // namespace

long SimProcess::OpenRegKey(RegKey root, const char* path, std::uint32_t, RegKey* key) {
  *key = 0;
  const std::string name = KeyName(root, path);
  if (name.empty()) return kErrorInvalidHandle;
  if (kernel_.refused_keys.count(name)) return kErrorAccessDenied;
  if (!kernel_.registry_keys.count(name)) return kErrorFileNotFound;
  *key = next_key_++;
  open_keys_[*key] = name;
  return 0;
}

long SimProcess::CreateRegKey(RegKey root, const char* path, RegKey* key) {
  *key = 0;
  const std::string name = KeyName(root, path);
  if (name.empty()) return kErrorInvalidHandle;
  if (kernel_.refused_keys.count(name)) return kErrorAccessDenied;
  kernel_.registry_keys.insert(name);
  *key = next_key_++;
  open_keys_[*key] = name;
  return 0;
}

long SimProcess::SetRegValue(RegKey key, const char* name, std::uint32_t, const void* data, std::uint32_t size) {
  auto it = open_keys_.find(key);
  if (it == open_keys_.end()) return kErrorInvalidHandle;
  if (kernel_.readonly_keys.count(it->second)) return kErrorAccessDenied;
  auto bytes = static_cast<const std::uint8_t*>(data);
  kernel_.registry[it->second][Lower(name)] = std::vector<std::uint8_t>(bytes, bytes + size);
  return 0;
}

long SimProcess::QueryRegValue(RegKey key, const char* name, void* data, std::uint32_t* size) {
  auto it = open_keys_.find(key);
  if (it == open_keys_.end()) return kErrorInvalidHandle;
  // This may add an empty set of values for the key, which does no harm: whether a key exists is
  // decided by registry_keys.
  auto& values = kernel_.registry[it->second];
  auto v = values.find(Lower(name));
  if (v == values.end()) return kErrorFileNotFound;
  if (v->second.size() > *size) {
    *size = static_cast<std::uint32_t>(v->second.size());
    return kErrorMoreData;
  }
  std::memcpy(data, v->second.data(), v->second.size());
  *size = static_cast<std::uint32_t>(v->second.size());
  return 0;
}

void SimProcess::CloseRegKey(RegKey key) { open_keys_.erase(key); }

bool SimProcess::TransactPipe(const char* name, const void* request, std::uint32_t request_size, void* reply,
                               std::uint32_t reply_size, std::uint32_t, ServerCheck accept, void* context) {
  ++kernel_.pipe_calls;
  auto it = kernel_.pipes.find(name);
  // A missing pipe ends the test before accept is asked, and a refusal by accept ends it before
  // the handler sees the request.
  if (it == kernel_.pipes.end() || !accept(kernel_.pipe_server_image.c_str(), context)) return false;
  return it->second(request, request_size, reply, reply_size);
}

bool SimProcess::LongPath(const char* path, char* buffer, std::size_t capacity) {
  return CopyOut(path, buffer, capacity);
}

OsHandle SimProcess::ShellExecuteElevated(const char* file, const char* parameters) {
  ++kernel_.elevated_starts;
  // The hook has run to its end before a handle is returned, which leaves WaitForProcessEnd
  // nothing to wait for.
  if (!kernel_.on_elevated_start || !kernel_.on_elevated_start(file, parameters)) return 0;
  auto object = std::make_shared<SimKernel::Object>();
  object->type = SimKernel::Object::Type::kProcess;
  return kernel_.NewHandle(pid_, object);
}

void SimProcess::WaitForProcessEnd(OsHandle) {}

bool SimProcess::FileExists(const char* path) { return kernel_.files.count(Lower(path)) != 0; }

bool SimProcess::SystemDirectory(char* buffer, std::size_t capacity) {
  return CopyOut(kernel_.system_directory, buffer, capacity);
}

bool SimProcess::SystemWow64Directory(char* buffer, std::size_t capacity) {
  buffer[0] = '\0';
  if (kernel_.wow64_directory.empty()) return false;
  return CopyOut(kernel_.wow64_directory, buffer, capacity);
}

// A simulated version block: records of [key length][key][value length][value].
namespace {
// Lengths are four bytes, lowest first, and 0xFFFFFFFF ends the block. Key "ab" with a one-byte
// value takes 4 + 2 + 4 + 1 bytes, and the end mark brings it to 15.
std::vector<std::uint8_t> Serialize(const std::map<std::string, std::vector<std::uint8_t>>& values) {
  std::vector<std::uint8_t> out;
  auto put32 = [&](std::uint32_t n) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
  };
  for (auto& [key, value] : values) {
    put32(static_cast<std::uint32_t>(key.size()));
    out.insert(out.end(), key.begin(), key.end());
    put32(static_cast<std::uint32_t>(value.size()));
    out.insert(out.end(), value.begin(), value.end());
  }
  put32(0xFFFFFFFFu);
  return out;
}
}  // namespace

std::uint32_t SimProcess::VersionInfoSize(const char* path, std::uint32_t* handle) {
  *handle = 0;
  auto it = kernel_.version_resources.find(Lower(path));
  return it == kernel_.version_resources.end() ? 0 : static_cast<std::uint32_t>(Serialize(it->second).size());
}

bool SimProcess::VersionInfo(const char* path, std::uint32_t, std::uint32_t size, void* block) {
  auto it = kernel_.version_resources.find(Lower(path));
  if (it == kernel_.version_resources.end()) return false;
  const auto bytes = Serialize(it->second);
  // A short buffer is refused, not filled in part, because VersionQuery needs the end mark to
  // stop.
  if (bytes.size() > size) return false;
  std::memcpy(block, bytes.data(), bytes.size());
  return true;
}

// Walks the records until the key matches exactly, case included. The value returned points into
// the block, so it lives no longer than the block does.
bool SimProcess::VersionQuery(const void* block, const char* sub_block, const void** value, std::uint32_t* length) {
  auto p = static_cast<const std::uint8_t*>(block);
  auto get32 = [&] {
    std::uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    p += 4;
    return n;
  };
  for (;;) {
    const std::uint32_t key_length = get32();
    if (key_length == 0xFFFFFFFFu) return false;
    const std::string key(reinterpret_cast<const char*>(p), key_length);
    p += key_length;
    const std::uint32_t value_length = get32();
    if (key == sub_block) {
      *value = p;
      *length = value_length;
      return true;
    }
    p += value_length;
  }
}

}  // namespace dravolin::sim
