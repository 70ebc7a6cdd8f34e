#include "json_reader.h"

#include <algorithm>
#include <set>

#include "output_format.h"

namespace ctl {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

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
  bool Fail(const std::string& what) {
    if (error_.empty()) error_ = what;
    return false;
  }
  bool End() const { return at_ >= s_.size(); }
  char Peek() const { return End() ? '\0' : s_[at_]; }
  // JSON's own white space: space, tab, line feed, carriage return.
  void Space() {
    while (!End() && (s_[at_] == ' ' || s_[at_] == '\t' || s_[at_] == '\n' || s_[at_] == '\r')) ++at_;
  }
  bool Take(char c) {
    Space();
    if (Peek() != c) return false;
    ++at_;
    return true;
  }
  bool Word(const char* word) {
    const std::string w(word);
    if (s_.compare(at_, w.size(), w) != 0) return Fail("an unknown word");
    at_ += w.size();
    return true;
  }

  bool Value(JsonValue* out, int depth) {
    Space();
    if (End()) return Fail("the end of the text where a value belongs");
    const char c = s_[at_];
    if (c == '{' || c == '[') {
      if (depth >= kMaxJsonDepth) return Fail("nesting deeper than " + std::to_string(kMaxJsonDepth));
      return c == '{' ? Object(out, depth + 1) : Array(out, depth + 1);
    }
    if (c == '"') {
      out->kind = JsonValue::Kind::kString;
      return String(&out->text);
    }
    if (c == 't' || c == 'f') {
      out->kind = JsonValue::Kind::kBool;
      out->boolean = c == 't';
      return Word(c == 't' ? "true" : "false");
    }
    if (c == 'n') {
      out->kind = JsonValue::Kind::kNull;
      return Word("null");
    }
    return Number(out);
  }

  // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?, kept as written.
  bool Number(JsonValue* out) {
    const std::size_t begin = at_;
    if (Peek() == '-') ++at_;
    if (Peek() == '0') {
      ++at_;
      if (IsDigit(Peek())) return Fail("a number with a leading zero");
    } else if (IsDigit(Peek())) {
      while (IsDigit(Peek())) ++at_;
    } else {
      return Fail("not a value");
    }
    if (Peek() == '.') {
      ++at_;
      if (!IsDigit(Peek())) return Fail("a number without digits after its point");
      while (IsDigit(Peek())) ++at_;
    }
    if (Peek() == 'e' || Peek() == 'E') {
      ++at_;
      if (Peek() == '+' || Peek() == '-') ++at_;
      if (!IsDigit(Peek())) return Fail("a number without digits in its exponent");
      while (IsDigit(Peek())) ++at_;
    }
    out->kind = JsonValue::Kind::kNumber;
    out->number = s_.substr(begin, at_ - begin);
    return true;
  }

  bool Escape(std::string* out) {
    if (End()) return Fail("an unfinished escape");
    const char e = s_[at_++];
    switch (e) {
      case '"':
      case '\\':
      case '/':
        out->push_back(e);
        return true;
      case 'b':
        out->push_back('\b');
        return true;
      case 'f':
        out->push_back('\f');
        return true;
      case 'n':
        out->push_back('\n');
        return true;
      case 'r':
        out->push_back('\r');
        return true;
      case 't':
        out->push_back('\t');
        return true;
      case 'u':
        return Unicode(out);
      default:
        return Fail("an unknown escape");
    }
  }

  bool Unicode(std::string* out) {
    unsigned code = 0;
    for (int i = 0; i < 4; ++i) {
      const int d = HexDigit(Peek());
      if (d < 0) return Fail("a \\u escape without four hexadecimal digits");
      code = code * 16 + static_cast<unsigned>(d);
      ++at_;
    }
    return Byte(code, out);
  }

  bool Byte(unsigned code, std::string* out) {
    if (code > 0xFF) return Fail("a character beyond one byte (the texts are bytes)");
    out->push_back(static_cast<char>(code));
    return true;
  }

  // A UTF-8 character from its lead byte on: the lead says how many
  // continuation bytes follow and the range the second of them lies in,
  // which rules out overlong forms, surrogates and values past U+10FFFF.
  bool Utf8(std::string* out) {
    struct Form {
      unsigned char first, last;  // the lead bytes of the form
      int continuations;
      unsigned char second_min, second_max;
    };
    static constexpr Form kForms[] = {
        {0xC2, 0xDF, 1, 0x80, 0xBF}, {0xE0, 0xE0, 2, 0xA0, 0xBF}, {0xE1, 0xEC, 2, 0x80, 0xBF},
        {0xED, 0xED, 2, 0x80, 0x9F}, {0xEE, 0xEF, 2, 0x80, 0xBF}, {0xF0, 0xF0, 3, 0x90, 0xBF},
        {0xF1, 0xF3, 3, 0x80, 0xBF}, {0xF4, 0xF4, 3, 0x80, 0x8F},
    };
    const auto lead = static_cast<unsigned char>(s_[at_]);
    const Form* form = nullptr;
    for (const Form& f : kForms)
      if (lead >= f.first && lead <= f.last) form = &f;
    if (form == nullptr) return Fail("a byte that is not UTF-8");
    unsigned code = lead & (0x3FU >> form->continuations);
    for (int i = 1; i <= form->continuations; ++i) {
      const auto c = at_ + i < s_.size() ? static_cast<unsigned char>(s_[at_ + i]) : 0;
      const unsigned char min = i == 1 ? form->second_min : 0x80, max = i == 1 ? form->second_max : 0xBF;
      if (c < min || c > max) return Fail("a byte that is not UTF-8");
      code = (code << 6) | (c & 0x3FU);
    }
    at_ += static_cast<std::size_t>(form->continuations) + 1;
    return Byte(code, out);
  }

  bool String(std::string* out) {
    Space();
    if (Peek() != '"') return Fail("no string");
    ++at_;
    while (!End() && s_[at_] != '"') {
      const auto c = static_cast<unsigned char>(s_[at_]);
      if (c < 0x20) return Fail("a control character inside a string");
      if (c == '\\') {
        ++at_;
        if (!Escape(out)) return false;
      } else if (c >= 0x80) {
        if (!Utf8(out)) return false;
      } else {
        out->push_back(static_cast<char>(c));
        ++at_;
      }
    }
    if (End()) return Fail("an unterminated string");
    ++at_;
    return true;
  }

  bool Array(JsonValue* out, int depth) {
    out->kind = JsonValue::Kind::kArray;
    ++at_;
    if (Take(']')) return true;
    do {
      out->items.emplace_back();
      if (!Value(&out->items.back(), depth)) return false;
    } while (Take(','));
    return Take(']') || Fail("no ] after an array");
  }

  bool Object(JsonValue* out, int depth) {
    std::set<std::string> keys;
    out->kind = JsonValue::Kind::kObject;
    ++at_;
    if (Take('}')) return true;
    do {
      std::string key;
      if (!String(&key)) return false;
      if (!keys.insert(key).second) return Fail("a key given twice in one object");
      if (!Take(':')) return Fail("no : after a key");
      out->members.emplace_back(std::move(key), JsonValue{});
      if (!Value(&out->members.back().second, depth)) return false;
    } while (Take(','));
    return Take('}') || Fail("no } after an object");
  }

  const std::string& s_;
  std::size_t at_ = 0;
  std::string error_;
};

// A number as written: its sign, all its digits, and the power of ten they
// are scaled by (the fraction's digits and the exponent together).
struct Decimal {
  bool negative = false;
  std::string digits;
  long long scale = 0;
};

Decimal ReadDecimal(const std::string& number) {
  Decimal d;
  std::size_t i = 0;
  d.negative = number[0] == '-';
  if (d.negative) ++i;
  while (i < number.size() && IsDigit(number[i])) d.digits += number[i++];
  if (i < number.size() && number[i] == '.')
    for (++i; i < number.size() && IsDigit(number[i]); ++i) d.digits += number[i], --d.scale;
  if (i < number.size()) {  // the exponent, bounded far beyond any digit count
    ++i;
    const bool down = number[i] == '-';
    if (number[i] == '+' || number[i] == '-') ++i;
    long long exponent = 0;
    for (; i < number.size(); ++i) exponent = std::min(exponent * 10 + (number[i] - '0'), 1000000LL);
    d.scale += down ? -exponent : exponent;
  }
  return d;
}

// The decimal digits of the integer a number is, exactly: false when a
// digit other than 0 lies below the point.
bool IntegerDigits(const std::string& number, bool* negative, std::string* digits) {
  Decimal d = ReadDecimal(number);
  for (; d.scale < 0 && !d.digits.empty(); ++d.scale) {
    if (d.digits.back() != '0') return false;
    d.digits.pop_back();
  }
  const std::size_t first = d.digits.find_first_not_of('0');
  *digits = first == std::string::npos ? "0" : d.digits.substr(first);
  if (*digits != "0") digits->append(static_cast<std::size_t>(std::min(d.scale, 40LL)), '0');
  *negative = d.negative;
  return true;
}

}  // namespace

const JsonValue& JsonValue::operator[](const std::string& key) const {
  static const JsonValue kNone;
  for (const auto& [name, value] : members)
    if (name == key) return value;
  return kNone;
}

bool JsonValue::operator==(const JsonValue& other) const {
  return kind == other.kind && boolean == other.boolean && number == other.number && text == other.text &&
         items == other.items && members == other.members;
}

bool JsonValue::Integer(std::int64_t min, std::int64_t max, std::int64_t* out, std::string* why) const {
  const std::string range = std::to_string(min) + ".." + std::to_string(max);
  if (kind != Kind::kNumber) {
    *why = "not a number (an integer in " + range + " belongs here)";
    return false;
  }
  bool negative = false;
  std::string digits;
  if (!IntegerDigits(number, &negative, &digits)) {
    *why = number + " is not an integer";
    return false;
  }
  // Within 19 digits the magnitude fits an unsigned 64-bit integer; beyond
  // them it lies outside every range an int64 holds.
  constexpr unsigned long long kLimit = 1ULL << 63;  // |INT64_MIN|
  const unsigned long long magnitude = digits.size() <= 19 ? std::stoull(digits) : ~0ULL;
  std::int64_t value = 0;
  bool fits = negative ? magnitude <= kLimit : magnitude < kLimit;
  if (fits) value = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  fits = fits && value >= min && value <= max;
  if (!fits) {
    *why = number + " is outside " + range;
    return false;
  }
  *out = value;
  return true;
}

std::string WriteJson(const JsonValue& value) {
  using Kind = JsonValue::Kind;
  switch (value.kind) {
    case Kind::kNull:
      return "null";
    case Kind::kBool:
      return value.boolean ? "true" : "false";
    case Kind::kNumber:
      return value.number;
    case Kind::kString:
      return JsonQuoted(value.text);
    case Kind::kArray: {
      std::string json = "[";
      for (const JsonValue& item : value.items) json += (json.size() > 1 ? "," : "") + WriteJson(item);
      return json + "]";
    }
    case Kind::kObject: {
      std::string json = "{";
      for (const auto& [key, member] : value.members)
        json += (json.size() > 1 ? "," : "") + JsonQuoted(key) + ":" + WriteJson(member);
      return json + "}";
    }
  }
  return "null";
}

bool ParseJson(const std::string& text, JsonValue* out, std::string* error) {
  Parser parser(text);
  // After a failure out may hold the part read so far.
  if (parser.Document(out)) return true;
  *error = parser.error();
  return false;
}

}  // namespace ctl
