// Files, the system directories and version resources of the simulated
// machine.
#include <cstring>
#include <map>
#include <vector>

#include "platform/sim/sim_os.h"
#include "platform/sim/sim_text.h"

namespace dravolin::sim {

bool SimFiles::FileExists(const char* path) {
  kernel_.Hit();
  // The path is folded before the lookup, so a test must store its entries in files in that same
  // folded form or they are not found.
  return kernel_.files.count(Lower(path)) != 0;
}

bool SimFiles::LongPath(const char* path, char* buffer, std::size_t capacity) {
  return CopyOut(path, buffer, capacity);
}

bool SimFiles::SystemDirectory(char* buffer, std::size_t capacity) {
  return CopyOut(kernel_.system_directory, buffer, capacity);
}

bool SimFiles::SystemWow64Directory(char* buffer, std::size_t capacity) {
  // Emptied first, so that a caller that ignores the result still reads a terminated text;
  // capacity must therefore be at least 1.
  buffer[0] = '\0';
  if (kernel_.wow64_directory.empty()) return false;
  return CopyOut(kernel_.wow64_directory, buffer, capacity);
}

// A simulated version block: records of [key length][key][value length][value].
namespace {
// Lengths are stored as four bytes, lowest first. A single record with a 1-byte key and a 52-byte
// value takes 4 + 1 + 4 + 52 = 61 bytes, and the end mark brings the block to 65.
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
  // The end mark stands where the next key length would, which is how VersionQuery knows that no
  // record follows.
  put32(0xFFFFFFFFU);
  return out;
}
}  // namespace

std::uint32_t SimFiles::VersionInfoSize(const char* path, std::uint32_t* handle) {
  kernel_.Hit();
  *handle = 0;
  auto it = kernel_.version_resources.find(Lower(path));
  // Zero means no resource; a resource without values still gives 4, the end mark alone.
  return it == kernel_.version_resources.end() ? 0 : static_cast<std::uint32_t>(Serialize(it->second).size());
}

bool SimFiles::VersionInfo(const char* path, std::uint32_t /*handle*/, std::uint32_t size, void* block) {
  auto it = kernel_.version_resources.find(Lower(path));
  if (it == kernel_.version_resources.end()) return false;
  const auto bytes = Serialize(it->second);
  // A larger block is accepted, while a smaller one is refused before anything is written to it.
  if (bytes.size() > size) return false;
  std::memcpy(block, bytes.data(), bytes.size());
  return true;
}

// Walks the records until the key matches exactly, case included, or the end mark is met. Nothing
// else stops it, so block must have been filled by VersionInfo. The value handed back points into
// block and lasts only as long as it does.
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
