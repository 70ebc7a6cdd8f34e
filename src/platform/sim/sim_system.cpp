// Processes, locale, windows and files of a simulated process.
#include <cstring>
#include <map>
#include <vector>

#include "platform/last_error.h"
#include "platform/sim/sim_objects.h"
#include "platform/sim/sim_process.h"
#include "platform/sim/sim_text.h"

namespace dravolin::sim {

// Members are built in the order the class declares them, not the order written here, so pid_ has
// to be declared before sections, which takes it.
SimProcess::SimProcess(SimKernel& kernel, std::string executable)
    : kernel_(kernel),
      pid_(kernel.StartProcess()),
      sections(kernel, pid_),
      processes(kernel),
      locale(kernel),
      windows(kernel),
      registry(kernel),
      shell(kernel),
      files(kernel) {
  processes.executable = std::move(executable);
}

SimProcess::~SimProcess() {
  // The body runs before the members are destroyed, so sections is still usable. CloseAll comes
  // after the kernel has been told that the pid ended.
  kernel_.EndProcess(pid_);
  sections.CloseAll();
}

// The order of the tests decides the answer: a pid marked as refused reports kAccessDenied whether
// it is running, ended or unknown.
ProcessProbe SimProcesses::ProbeProcess(std::uint32_t pid) {
  constexpr std::uint32_t kInvalidParameter = 87;  // what a failed open of a gone process leaves
  kernel_.Hit();
  kernel_.NoteCall();
  const std::lock_guard<std::recursive_mutex> lock(kernel_.mutex_);
  ++kernel_.probes;
  if (kernel_.refused_open_.count(pid)) return ProcessProbe::kAccessDenied;
  if (kernel_.IsAlive(pid)) return ProcessProbe::kRunning;
  if (kernel_.HasEnded(pid)) return ProcessProbe::kExited;
  // Callers that read the last error find a reason here; the other answers do not set it in this
  // method.
  SetThreadLastError(kInvalidParameter);
  return ProcessProbe::kNoSuchProcess;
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
  path.copy(buffer, capacity - 1);
  buffer[capacity - 1] = '\0';
  return PathLookup::kCut;
}

// Code page 932 has two ranges of lead bytes, with single-byte characters between them. Byte 0x83
// is a lead byte there, but under any other code page the answer is false.
bool SimLocale::IsLeadByte(std::uint8_t b) {
  kernel_.Hit();
  kernel_.NoteCall();
  ++calls;
  return kernel_.code_page == 932 && ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC));
}

void SimLocale::LowerAnsi(char* text, std::size_t length) {
  kernel_.Hit();
  kernel_.NoteCall();
  ++calls;
  for (std::size_t i = 0; i < length; ++i) {
    auto b = static_cast<std::uint8_t>(text[i]);
    // Skips both bytes of a double-byte character, because a trail byte can look like a capital:
    // in 0x83 0x41 the second byte would otherwise become 0x61 and change the character. A lead
    // byte at the very end just ends the loop.
    if (kernel_.code_page == 932 && ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC))) {
      ++i;
      continue;
    }
    const bool ascii_capital = b >= 'A' && b <= 'Z';
    // In 1252 the capitals 0xC0 to 0xDE lie 32 below their small letters, so 0xC4 becomes 0xE4.
    // 0xD7 is the multiplication sign, and adding 32 would turn it into the division sign.
    const bool latin1_capital = kernel_.code_page == 1252 && b >= 0xC0 && b <= 0xDE && b != 0xD7;
    if (ascii_capital || latin1_capital) b = static_cast<std::uint8_t>(b + 32);
    text[i] = static_cast<char>(b);
  }
}

void SimWindows::EnumTopLevelWindows(WindowVisitor visit, void* context) {
  kernel_.Hit();
  kernel_.NoteCall();
  // The visitor runs on a copy and outside this lock, so it may call back or change the window
  // list without upsetting the loop. It can therefore see a handle whose window has since gone.
  std::vector<SimWindow> snapshot;
  {
    const std::lock_guard<std::recursive_mutex> lock(kernel_.mutex_);
    ++kernel_.window_enumerations;
    snapshot = kernel_.windows;
  }
  for (const SimWindow& w : snapshot)
    if (!visit(w.handle, context)) return;
}

namespace {
// The result points into the kernel's vector and holds only until that vector changes.
const SimWindow* FindWindow(const SimKernel& k, WindowHandle h) {
  for (const SimWindow& w : k.windows)
    if (w.handle == h) return &w;
  return nullptr;
}
}  // namespace

std::uint32_t SimWindows::WindowProcessId(WindowHandle window) {
  kernel_.Hit();
  kernel_.NoteCall();
  const SimWindow* w = FindWindow(kernel_, window);
  return w != nullptr ? w->pid : 0;
}
bool SimWindows::IsWindow(WindowHandle window) {
  kernel_.NoteCall();
  return FindWindow(kernel_, window) != nullptr;
}
bool SimWindows::IsWindowVisible(WindowHandle window) {
  kernel_.NoteCall();
  const SimWindow* w = FindWindow(kernel_, window);
  return w != nullptr && w->visible;
}
// 0 means either that the window has no owner or that the handle is unknown.
WindowHandle SimWindows::ParentWindow(WindowHandle window) {
  kernel_.NoteCall();
  const SimWindow* w = FindWindow(kernel_, window);
  return w != nullptr ? w->owner : 0;
}

bool SimFiles::FileExists(const char* path) {
  kernel_.Hit();
  // The path is lowered before the lookup, so the keys in kernel_.files must be lower case to be
  // found.
  return kernel_.files.count(Lower(path)) != 0;
}

bool SimFiles::LongPath(const char* path, char* buffer, std::size_t capacity) {
  return CopyOut(path, buffer, capacity);
}

bool SimFiles::SystemDirectory(char* buffer, std::size_t capacity) {
  return CopyOut(kernel_.system_directory, buffer, capacity);
}

bool SimFiles::SystemWow64Directory(char* buffer, std::size_t capacity) {
  // Cleared first, so that a machine without this directory leaves an empty string along with the
  // false.
  buffer[0] = '\0';
  if (kernel_.wow64_directory.empty()) return false;
  return CopyOut(kernel_.wow64_directory, buffer, capacity);
}

// A simulated version block: records of [key length][key][value length][value].
namespace {
// Numbers are written low byte first. A key of one character with a value of two bytes takes 4 + 1
// + 4 + 2 = 11 bytes, and the end mark brings the block to 15.
std::vector<std::uint8_t> Serialize(const std::map<std::string, std::vector<std::uint8_t>>& values) {
  std::vector<std::uint8_t> out;
  auto put32 = [&](std::uint32_t n) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
  };
  for (const auto& [key, value] : values) {
    put32(static_cast<std::uint32_t>(key.size()));
    out.insert(out.end(), key.begin(), key.end());
    put32(static_cast<std::uint32_t>(value.size()));
    out.insert(out.end(), value.begin(), value.end());
  }
  // The end mark stands where the next key length would be; VersionQuery stops on it.
  put32(0xFFFFFFFFU);
  return out;
}
}  // namespace

std::uint32_t SimFiles::VersionInfoSize(const char* path, std::uint32_t* handle) {
  kernel_.Hit();
  *handle = 0;
  auto it = kernel_.version_resources.find(Lower(path));
  // 0 means no version resource; even an empty map serializes to the four bytes of the end mark.
  return it == kernel_.version_resources.end() ? 0 : static_cast<std::uint32_t>(Serialize(it->second).size());
}

bool SimFiles::VersionInfo(const char* path, std::uint32_t /*handle*/, std::uint32_t size, void* block) {
  auto it = kernel_.version_resources.find(Lower(path));
  if (it == kernel_.version_resources.end()) return false;
  // Serialized afresh; the map is ordered, so unchanged values give the same size that
  // VersionInfoSize reported. A smaller block is refused before anything is written to it.
  const auto bytes = Serialize(it->second);
  if (bytes.size() > size) return false;
  std::memcpy(block, bytes.data(), bytes.size());
  return true;
}

// Walks the records until the key matches exactly, case included. The block must be one that
// VersionInfo filled, as the end mark is the sole stop. The value points into the block and lives
// no longer than it.
bool SimFiles::VersionQuery(const void* block, const char* sub_block, const void** value, std::uint32_t* length) {
  const auto* p = static_cast<const std::uint8_t*>(block);
  auto get32 = [&] {
    std::uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    p += 4;
    return n;
  };
  for (;;) {
    const std::uint32_t key_length = get32();
    if (key_length == 0xFFFFFFFFU) return false;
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
