// What every command of dravolinctl shares: the one exit-code rule, the
// messages of its failures, and a report that prints as text for people or
// as JSON (--json) for scripts.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "output_format.h"
#include "terminal.h"

namespace ctl {

// The exit-code rule of every command.
constexpr int kExitOk = 0;      // the library answered success (a test: listed)
constexpr int kExitFailed = 1;  // the library answered failure (a test: not listed)
constexpr int kExitUsage = 2;   // the command line was wrong; nothing was called

// A usage error: says what is wrong, on stderr; answers kExitUsage. Words
// the operator gave are quoted into it with TextQuoted.
int Usage(const std::string& message);
// A failure answered by the library: the result and its meaning, on stderr.
int Failed(const std::string& what, std::int32_t result, const std::string& meaning);
// A failure that the tool found itself (no export answered it): in its own
// words, on stderr; answers kExitFailed.
int Unable(const std::string& what, const std::string& why);

// A nested report: fields, objects and arrays. As text it is an indented
// list of "key: value" lines; as JSON one document on stdout.
class Report {
 public:
  explicit Report(bool json) : json_(json) {}
  // A JSON report kept in *sink instead of printed.
  explicit Report(std::string* sink) : json_(true), sink_(sink) {}
  ~Report();
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  bool json() const { return json_; }
  void Field(const char* key, std::int64_t value);
  void Field(const char* key, const std::string& text);
  void Field(const char* key, const char* text) { Field(key, std::string(text)); }
  void Flag(const char* key, bool value);
  void Null(const char* key);
  void BeginObject(const char* key);  // key null: an element of an array
  void EndObject();
  void BeginArray(const char* key);
  void EndArray();
  // A value of an array of numbers.
  void Value(std::int64_t value);

 private:
  void Key(const char* key);
  void Raw(const std::string& text);
  void Scalar(const char* key, const std::string& json, const std::string& text);
  bool Inline() const;  // text mode: inside an element of an array, on one line

  struct Level {
    bool array;
    bool first;
    bool inline_;
  };
  bool json_;
  std::string* sink_ = nullptr;
  std::vector<Level> levels_;
  std::string out_;
  bool started_ = false;
};

}  // namespace ctl
