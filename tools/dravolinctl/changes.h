// What changed between two pictures of the shared state, in the words
// `events` and `diff` both print: one Change per event, its kind and its
// fields in order. Pure: it builds anywhere, and the host tests check it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "picture.h"

namespace ctl {

struct Change {
  struct Field {
    std::string key;
    bool is_number = false;
    std::int64_t number = 0;
    std::string text;  // bytes, as the section holds them
  };
  std::string kind;
  std::vector<Field> fields;

  explicit Change(std::string k) : kind(std::move(k)) {}
  Change& Number(const char* key, std::int64_t value) {
    fields.push_back({key, true, value, {}});
    return *this;
  }
  Change& Text(const char* key, std::string value) {
    fields.push_back({key, false, 0, std::move(value)});
    return *this;
  }
};

// The changes from `was` to `now`. A process's keys are compared as a set,
// wherever they stand in its row; a registered process found ended in
// `now` and not in `was` is a change of its own (pid-ended,
// document-pid-ended).
std::vector<Change> Changes(const Picture& was, const Picture& now);

}  // namespace ctl
