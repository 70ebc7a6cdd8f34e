/*
 * Turns command-line text into checked numbers, prints the tool's error lines on stderr and builds
 * the nested reports that commands fill in. The number parsers share one strict routine and differ
 * in sign and range. A report keeps a stack of open levels, which decides separators, indentation
 * and whether an element stays on one line. In JSON it collects the document in memory and
 * delivers it when the report is destroyed; as text it prints piece by piece. Begin and End calls
 * must therefore pair, and the report must go out of scope before its JSON can be read.
 */
#include "cli.h"

#include <cerrno>
#include <cinttypes>
#include <cstdlib>

namespace ctl {
namespace {

// Writes only *sout when is_signed is set and only *out otherwise, and neither on failure. lo
// counts only for signed parsing, where hi must also fit a long long because it is cast to one.
bool ParseWhole(const std::string& text, bool is_signed, long long lo, unsigned long long hi, unsigned long long* out,
                long long* sout) {
  // Without these tests an empty text would pass as 0, since strtoll then stops at once on the
  // terminator, and leading blanks would be skipped silently.
  if (text.empty() || text.find_first_of(" \t") != std::string::npos) return false;
  // The strto functions set errno on overflow but never clear it, so an older error would refuse a
  // good number.
  errno = 0;
  char* end = nullptr;
  if (is_signed) {
    const long long v = std::strtoll(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || v < lo || v > static_cast<long long>(hi)) return false;
    *sout = v;
    return true;
  }
  // strtoull accepts a minus sign and negates in unsigned arithmetic: "-1" would become the
  // largest value and could pass ParsePointer's range.
  if (text[0] == '-') return false;
  const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
  if (errno != 0 || *end != '\0' || v > hi) return false;
  *out = v;
  return true;
}

}  // namespace

int Usage(const std::string& message) {
  std::fprintf(stderr, "dravolinctl: %s\n", message.c_str());
  return kExitUsage;
}

int Failed(const std::string& what, std::int32_t result, const std::string& meaning) {
  std::fprintf(stderr, "dravolinctl: %s answered %d: %s\n", what.c_str(), static_cast<int>(result), meaning.c_str());
  return kExitFailed;
}

int Unable(const std::string& what, const std::string& why) {
  std::fprintf(stderr, "dravolinctl: %s: %s\n", what.c_str(), why.c_str());
  return kExitFailed;
}

bool ParseInt32(const std::string& text, std::int32_t* out) {
  long long v = 0;
  unsigned long long unused = 0;
  // Text beyond the range is refused, not wrapped: 0xFFFFFFFF is 4294967295 here, not -1.
  if (!ParseWhole(text, true, INT32_MIN, INT32_MAX, &unused, &v)) return false;
  *out = static_cast<std::int32_t>(v);
  return true;
}

bool ParseUint32(const std::string& text, std::uint32_t* out) {
  unsigned long long v = 0;
  long long unused = 0;
  if (!ParseWhole(text, false, 0, UINT32_MAX, &v, &unused)) return false;
  *out = static_cast<std::uint32_t>(v);
  return true;
}

bool ParsePointer(const std::string& text, std::uintptr_t* out) {
  unsigned long long v = 0;
  long long unused = 0;
  if (!ParseWhole(text, false, 0, UINTPTR_MAX, &v, &unused)) return false;
  *out = static_cast<std::uintptr_t>(v);
  return true;
}

bool NeedInt32(const std::string& text, const char* what, std::int32_t* out) {
  // On failure *out keeps its old value; Usage's answer is dropped because the caller returns the
  // exit code itself.
  if (ParseInt32(text, out)) return true;
  Usage("'" + text + "' is not a valid " + what + " (a 32-bit signed integer, decimal or 0x-hexadecimal)");
  return false;
}

bool NeedUint32(const std::string& text, const char* what, std::uint32_t* out) {
  if (ParseUint32(text, out)) return true;
  Usage("'" + text + "' is not a valid " + what + " (0 to 4294967295, decimal or 0x-hexadecimal)");
  return false;
}

namespace {

// The text in double quotes with the quote and the backslash escaped, and
// each byte that `plain` refuses written with `escape` ("\\u%04x" or "\\x%02x").
template <typename Plain>
std::string Quoted(const std::string& text, Plain plain, const char* escape) {
  std::string out = "\"";
  for (const char c : text) {
    // Where char is signed, byte 0xE9 would reach snprintf as a negative int and print as
    // ffffffe9; the cast keeps it e9.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (!plain(u)) {
      // The longer escape, a backslash, u and four digits, takes six characters and a terminator,
      // so eight bytes hold it.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, escape, u);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

// Texts are ANSI bytes of an unknown code page: in JSON each byte that is
// not printable ASCII is kept as its value, U+0000 to U+00FF; for people
// only the control characters are escaped, so that a code page's own
// characters still read as they are.
std::string JsonQuoted(const std::string& text) {
  return Quoted(
      text, [](unsigned char u) { return u >= 0x20 && u < 0x7F; }, "\\u%04x");
}

std::string TextQuoted(const std::string& text) {
  return Quoted(
      text, [](unsigned char u) { return u >= 0x20 && u != 0x7F; }, "\\x%02x");
}

void FlushOrEnd() {
  // ferror also catches an earlier failed write. _Exit runs no destructors, so no open report
  // tries the stream again.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) std::_Exit(kExitOk);
}

std::string Hex32(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08" PRIx32, value);
  return text;
}

Report::~Report() {
  // Closes the root object, which has no EndObject of its own. A report that never got a key still
  // yields a whole document, {"format":1}. A sink is filled only here, so it must outlive the
  // report.
  const std::string document = started_ ? out_ + "}" : "{\"format\":" DRAVOLIN_JSON_FORMAT "}";
  if (sink_ != nullptr) {
    *sink_ = document;
    return;
  }
  if (json_) std::printf("%s\n", document.c_str());
  FlushOrEnd();
}

void Report::Raw(const std::string& text) {
  if (json_) {
    out_ += text;
  } else {
    std::fputs(text.c_str(), stdout);
  }
}

bool Report::Inline() const { return !levels_.empty() && levels_.back().inline_; }

void Report::Key(const char* key) {
  if (json_) {
    if (!started_) {
      started_ = true;
      out_ += "{\"format\":" DRAVOLIN_JSON_FORMAT;  // every document says which shape it has
      // The root level starts with first false because the format member already stands before it,
      // so the next key gets its comma.
      levels_.push_back({false, false, false});
    }
    Level& level = levels_.back();
    if (!level.first) out_ += ",";
    level.first = false;
    if (key != nullptr && !level.array) out_ += JsonQuoted(key) + ":";
    return;
  }
  if (Inline()) {
    Level& level = levels_.back();
    Raw((level.first ? "" : " ") + std::string(key != nullptr ? key : "") + (key != nullptr ? "=" : ""));
    level.first = false;
    return;
  }
  // Two blanks per level, then the key padded so that values line up: "pid:" is filled to 20
  // characters and one more blank follows. Longer keys get just that blank.
  std::string line(2 * levels_.size(), ' ');
  if (key != nullptr) {
    line += key;
    line += ":";
    if (line.size() < 20) line.resize(20, ' ');
  }
  Raw(line + " ");
}

void Report::Scalar(const char* key, const std::string& json, const std::string& text) {
  Key(key);
  Raw(json_ ? json : text + (Inline() ? "" : "\n"));
}

void Report::Field(const char* key, std::int64_t value) { Scalar(key, std::to_string(value), std::to_string(value)); }
void Report::Field(const char* key, const std::string& text) { Scalar(key, JsonQuoted(text), TextQuoted(text)); }
void Report::Flag(const char* key, bool value) { Scalar(key, value ? "true" : "false", value ? "yes" : "no"); }
void Report::Null(const char* key) { Scalar(key, "null", "-"); }

void Report::BeginObject(const char* key) {
  const bool element = !levels_.empty() && levels_.back().array;
  if (json_) {
    Key(key);
    out_ += "{";
    levels_.push_back({false, true, false});
    return;
  }
  if (Inline()) {
    Key(key);
    Raw("{");
  } else if (element) {
    // An element and all it holds share one line, for example "- slot=0 pid=120 alive=yes
    // keys=[5,7]"; the level pushed below is marked inline for that.
    Raw(std::string(2 * levels_.size(), ' ') + "- ");
  } else {
    Raw(std::string(2 * levels_.size(), ' ') + key + ":\n");
  }
  levels_.push_back({false, true, Inline() || element});
}

void Report::EndObject() {
  // Read before the pop. Afterwards Inline() speaks of the parent: an object nested in a line
  // closes with a brace, while the outermost element ends the line.
  const bool was_inline = Inline();
  levels_.pop_back();
  if (json_) {
    out_ += "}";
  } else if (was_inline) {
    Raw(Inline() ? "}" : "\n");
  }
}

void Report::BeginArray(const char* key) {
  if (json_) {
    Key(key);
    out_ += "[";
  } else if (Inline()) {
    Key(key);
    Raw("[");
  } else {
    Raw(std::string(2 * levels_.size(), ' ') + key + ":\n");
  }
  levels_.push_back({true, true, Inline()});
}

void Report::EndArray() {
  const bool was_inline = levels_.back().inline_;
  levels_.pop_back();
  if (json_) {
    out_ += "]";
  } else if (was_inline) {
    Raw("]");
  }
}

void Report::Value(std::int64_t value) {
  // Needs an open array. Numbers bypass Key, so the comma is handled here.
  Level& level = levels_.back();
  if (json_ || level.inline_) {
    Raw((level.first ? "" : ",") + std::to_string(value));
    level.first = false;
  } else {
    Raw(std::string(2 * levels_.size(), ' ') + "- " + std::to_string(value) + "\n");
  }
}

}  // namespace ctl
