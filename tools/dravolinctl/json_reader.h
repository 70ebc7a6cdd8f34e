// A strict reader of JSON (RFC 8259), for the documents dravolinctl reads
// back (a saved `status --json`): what is not JSON is refused, never
// guessed at. Texts are the tool's ANSI bytes: a \u00XX escape (as the
// tool writes them) or a UTF-8 character up to U+00FF stands for that byte,
// and a character above U+00FF is refused. UTF-8 is read as RFC 3629 has
// it: an overlong form, a surrogate, a value above U+10FFFF, a stray or a
// missing continuation byte is not UTF-8. A number is kept as written and
// read as an integer only when it is one and lies in the range the reader
// asks for. Nesting is bounded, and a key given twice in one object is
// refused.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ctl {

struct JsonValue {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = Kind::kNull;
  bool boolean = false;
  std::string number;  // as written, for kNumber
  std::string text;    // for kString: bytes
  std::vector<JsonValue> items;
  // An object's members in the order the document gives them.
  std::vector<std::pair<std::string, JsonValue>> members;

  // The member of an object, or a null value when there is none.
  const JsonValue& operator[](const std::string& key) const;
  // The same value: kind, contents, and members in the same order.
  bool operator==(const JsonValue& other) const;
  // A number that is an integer in [min, max] (42, -7, 4.2e1, 42.0); false
  // with *why for anything else: a fraction, a value out of the range, or
  // not a number at all.
  bool Integer(std::int64_t min, std::int64_t max, std::int64_t* out, std::string* why) const;
};

// Objects and arrays nest at most this deep (a document of only scalars is
// at depth 0).
constexpr int kMaxJsonDepth = 32;

// Parses a whole document; false, with *error saying what and where, when
// it is not JSON.
bool ParseJson(const std::string& text, JsonValue* out, std::string* error);

// A value written back as JSON, in the tool's own form (texts as
// JsonQuoted writes them, numbers as they were written): ParseJson reads
// it back as the same value.
std::string WriteJson(const JsonValue& value);

}  // namespace ctl
