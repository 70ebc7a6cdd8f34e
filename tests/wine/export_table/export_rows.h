// The rows of the export table (export_table_test.cpp): a row calls one
// export with a distinct value in every argument, then reads the effect
// back twice, through the getter exports and through the bytes of a view of
// the test's own, and checks the fields the call may change and a neighbour
// that it may not. Each family's rows are in a file of their own here.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "api.h"

namespace wine_test::export_table {

struct Fixture {
  Api api;
  bool attached = (api.AttachAll(), true);  // before the views: they open what it made
  Views views;
  MainSegment& main() { return *views.main; }
  ExceptSegment& except() { return *views.except; }
  QmvSegment& qmv() { return *views.qmv; }
  AdminLogSegment& log() { return *views.log; }
  template <typename Fn>
  Fn* Get(const char* name) {
    return api.dll.Get<Fn>(name);
  }
};

// A failed check in words; empty when the row holds.
using Outcome = std::string;
struct Row {
  const char* name;
  std::function<Outcome(Fixture&)> run;
};

// Every failed check of a row is reported, not only the first: a row goes
// on after one, and the test prints them all.
inline std::vector<std::string>& FailedChecks() {
  static std::vector<std::string> failed;
  return failed;
}
#define CHECK_OR(cond, what)                        \
  do {                                              \
    if (!(cond)) FailedChecks().emplace_back(what); \
  } while (0)

// A text of n characters that names its row, so that no two fields hold
// the same text.
inline std::string Text(const char* tag, std::size_t n) {
  std::string s = tag;
  while (s.size() < n) s += static_cast<char>('a' + s.size() % 26);
  s.resize(n);
  return s;
}

// An id of no process.
constexpr uint32_t kFakePid = 0x40000123;

// The rows of each family, appended to `rows`.
void TextRows(std::vector<Row>& rows);
void ListRows(std::vector<Row>& rows);
void ValueRows(std::vector<Row>& rows);
void ProtectedProcessRows(std::vector<Row>& rows);
void WindowRows(std::vector<Row>& rows);
void DocumentProcessRows(std::vector<Row>& rows);
void AdminLogRows(std::vector<Row>& rows);
void SectionRows(std::vector<Row>& rows);
void OptionRows(std::vector<Row>& rows);
void PolicyRows(std::vector<Row>& rows);

}  // namespace wine_test::export_table
