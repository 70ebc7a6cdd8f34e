#include "cli.h"

namespace ctl {

int Usage(const std::string& message) {
  Err("dravolinctl: " + message + "\n");
  return kExitUsage;
}

int Failed(const std::string& what, std::int32_t result, const std::string& meaning) {
  Err("dravolinctl: " + what + " answered " + std::to_string(result) + ": " + meaning + "\n");
  return kExitFailed;
}

int Unable(const std::string& what, const std::string& why) {
  Err("dravolinctl: " + what + ": " + why + "\n");
  return kExitFailed;
}

Report::~Report() {
  const std::string document = started_ ? out_ + "}" : "{\"format\":" + std::to_string(kJsonFormat) + "}";
  if (sink_ != nullptr) {
    *sink_ = document;
    return;
  }
  if (json_) Out(document + "\n");
  FlushOrEnd();
}

void Report::Raw(const std::string& text) {
  if (json_) {
    out_ += text;
  } else {
    Out(text);
  }
}

bool Report::Inline() const { return !levels_.empty() && levels_.back().inline_; }

void Report::Key(const char* key) {
  if (json_) {
    if (!started_) {
      started_ = true;
      out_ += "{\"format\":" + std::to_string(kJsonFormat);  // every document says which shape it has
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
