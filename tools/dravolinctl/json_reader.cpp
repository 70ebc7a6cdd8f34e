/*
 * Reads a JSON text into a tree of JsonValue in a single forward pass. ParseJson runs a Parser,
 * whose Value looks at the next character and picks the reader for that kind; Array and Object
 * call Value again for what they hold. The readers share the position at_ and the first error
 * message. A reader that fails makes its callers fail too, so at_ stays where reading stopped and
 * goes into the message.
 */
#include "json_reader.h"

#include <cctype>
#include <cstdlib>

namespace ctl {
namespace {

// Nesting deeper than the tool writes is refused, so that a hostile file
// cannot exhaust the stack.
constexpr int kMaxDepth = 32;

class Parser {
 public:
  explicit Parser(const std::string& text) : s_(text) {}

  bool Document(JsonValue* out) {
    if (!Value(out, 0)) return false;
    Space();
    return at_ == s_.size() || Fail("text after the document");
  }
  std::string error() const { return error_ + " at byte " + std::to_string(at_); }

 private:
  bool Fail(const char* what) {
    // The first message comes from the innermost reader, so later ones do not replace it.
    if (error_.empty()) error_ = what;
    return false;
  }
  void Space() {
    while (at_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[at_]))) ++at_;
  }
  bool Take(char c) {
    Space();
    if (at_ < s_.size() && s_[at_] == c) return ++at_, true;
    return false;
  }
  bool Word(const char* word) {
    const std::string w(word);
    // compare uses what is left when the text is shorter than the word, so a cut-off "tru" is
    // refused without reading past the end.
    if (s_.compare(at_, w.size(), w) != 0) return Fail("an unknown word");
    at_ += w.size();
    return true;
  }

  bool Value(JsonValue* out, int depth) {
    // The outermost value has depth 0, so depth 32 is still read and 33 is refused.
    if (depth > kMaxDepth) return Fail("nesting too deep");
    Space();
    if (at_ >= s_.size()) return Fail("the end of the text");
    const char c = s_[at_];
    if (c == '{') return Object(out, depth);
    if (c == '[') return Array(out, depth);
    if (c == '"') return out->kind = JsonValue::Kind::kString, String(&out->text);
    if (c == 't' || c == 'f') {
      out->kind = JsonValue::Kind::kBool;
      out->boolean = c == 't';
      return Word(c == 't' ? "true" : "false");
    }
    if (c == 'n') return out->kind = JsonValue::Kind::kNull, Word("null");
    return Number(out);
  }

  bool Number(JsonValue* out) {
    const char* begin = s_.c_str() + at_;
    char* end = nullptr;
    // Only whole numbers are read: strtoll takes 12 from 12.5, and the point is then refused by
    // the next check.
    const long long v = std::strtoll(begin, &end, 10);
    if (end == begin) return Fail("not a value");
    at_ += static_cast<std::size_t>(end - begin);
    out->kind = JsonValue::Kind::kNumber;
    out->number = v;
    return true;
  }

  bool String(std::string* out) {
    if (!Take('"')) return Fail("no string");
    while (at_ < s_.size() && s_[at_] != '"') {
      char c = s_[at_++];
      if (c == '\\') {
        if (at_ >= s_.size()) return Fail("an unfinished escape");
        const char e = s_[at_++];
        if (e == 'u') {
          if (at_ + 4 > s_.size()) return Fail("an unfinished escape");
          const long code = std::strtol(s_.substr(at_, 4).c_str(), nullptr, 16);
          if (code > 0xFF) return Fail("a character beyond one byte");
          c = static_cast<char>(code);
          at_ += 4;
        } else {
          c = e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
        }
      }
      out->push_back(c);
    }
    return Take('"') || Fail("an unterminated string");
  }

  bool Array(JsonValue* out, int depth) {
    out->kind = JsonValue::Kind::kArray;
    Take('[');
    if (Take(']')) return true;
    do {
      out->items.emplace_back();
      if (!Value(&out->items.back(), depth + 1)) return false;
    } while (Take(','));
    return Take(']') || Fail("no ] after an array");
  }

  bool Object(JsonValue* out, int depth) {
    out->kind = JsonValue::Kind::kObject;
    Take('{');
    if (Take('}')) return true;
    do {
      std::string key;
      Space();
      if (!String(&key)) return false;
      if (!Take(':')) return Fail("no : after a key");
      if (!Value(&out->members[key], depth + 1)) return false;
    } while (Take(','));
    return Take('}') || Fail("no } after an object");
  }

  const std::string& s_;
  std::size_t at_ = 0;
  std::string error_;
};

}  // namespace

const JsonValue& JsonValue::operator[](const std::string& key) const {
  static const JsonValue kNone;
  const auto it = members.find(key);
  // A missing key gives the shared kNone and not a failure, so lookups can be chained without a
  // test at each step.
  return it == members.end() ? kNone : it->second;
}

bool ParseJson(const std::string& text, JsonValue* out, std::string* error) {
  Parser parser(text);
  // After a failure out may hold the part read so far.
  if (parser.Document(out)) return true;
  *error = parser.error();
  return false;
}

}  // namespace ctl
