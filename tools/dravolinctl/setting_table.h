// The scalar settings of the main section as the tool names them: each
// one's name on the command line, the capacity of its text field, and the
// exports that write and read it. Its JSON key is its name with _ for -,
// as `status` shows it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ctl {

struct Setting {
  const char* name;
  std::size_t capacity;  // bytes of a text field with its terminator; 0 for a number
  std::int32_t (*set_text)(const char*);
  std::int32_t (*get_text)(char*);
  std::int32_t (*set_int)(std::int32_t);
  std::int32_t (*get_int)();
};

const std::vector<Setting>& Settings();
// The setting of a name the command table took; the first for any other.
const Setting& SettingOf(const std::string& name);
const std::vector<std::string>& SettingNames();
std::string SettingKey(const Setting& setting);

}  // namespace ctl
