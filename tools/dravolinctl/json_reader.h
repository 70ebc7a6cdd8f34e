// A small reader of the JSON that dravolinctl itself writes (a saved
// `status --json`): objects, arrays, strings, numbers, true, false, null.
// A \u00XX escape stands for the byte XX, as the tool writes ANSI texts.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ctl {

struct JsonValue {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = Kind::kNull;
  bool boolean = false;
  std::int64_t number = 0;
  std::string text;
  std::vector<JsonValue> items;
  std::map<std::string, JsonValue> members;

  // The member of an object, or a null value when there is none.
  const JsonValue& operator[](const std::string& key) const;
};

// Parses a whole document; false (with *error saying where) when it is not
// JSON of these kinds.
bool ParseJson(const std::string& text, JsonValue* out, std::string* error);

}  // namespace ctl
