// The list tests: empty lists against GetTickCount (and, for the main
// section's list, GetTickCount between the two interlocked operations of
// the in-flight count that keeps CloseMemMap safe; for the document lists,
// which have no count, a scan of first bytes), and filled lists against a
// byte scan of the same texts.
#include <string>
#include <vector>

#include "rows.h"

namespace bench {
namespace {

// The executable path the rows test.
const std::string kAppPath = "c:\\program files\\vendor\\application\\app.exe";

struct List {
  const char* test;
  const char* insert;
};
constexpr List kLists[] = {{"IsExceptProcess", "InsertExceptProcess"},
                           {"IsInjectExceptProcess", "InsertInjectExceptProcess"},
                           {"IsClipboardExceptProcess", "InsertClipboardExceptProcess"},
                           {"QMVIsProtectProcess", "QMVInsertProtectProcess"},
                           {"QMVIsDocumentName", "QMVInsertProtectDocumentName"}};

// The test of a list through a DLL, as a lambda (for TimeDirect) or an Operation.
auto TestLambda(const char* test) {
  return [test](const Dll& d) {
    auto fn = d.Get<int32_t(const char*)>(test);
    const char* const name = kAppPath.c_str();
    return [fn, name] { fn(name); };
  };
}
MakeOperation TestOf(const char* test) {
  return [test](const Dll& d) -> Operation { return TestLambda(test)(d); };
}

}  // namespace

void ListTestRows(Bench& b) {
  FloorTickFn* const tick = b.floors.tick;
  for (const List& l : kLists)
    b.TimeDirect(
        std::string(l.test) + ", empty list", "GetTickCount", TestLambda(l.test), [tick] { tick(); }, 100000);
  static volatile long in_flight = 0;
  FloorTickInOutFn* const tick_in_out = b.floors.tick_in_out;
  b.TimeDirect(
      "IsExceptProcess, empty list", "GetTickCount+in/out", TestLambda("IsExceptProcess"),
      [tick_in_out] { tick_in_out(&in_flight); }, 100000);
  const std::vector<char> slots(255 * 260);
  FloorFirstByteScanFn* const first_bytes = b.floors.first_byte_scan;
  const char* const slot_bytes = slots.data();
  for (const char* which : {"QMVIsProtectProcess", "QMVIsDocumentName"})
    b.TimeDirect(
        std::string(which) + ", empty list", "first-byte scan", TestLambda(which),
        [first_bytes, slot_bytes] { first_bytes(slot_bytes); }, 100000);

  for (const List& l : kLists) {
    auto insert = b.ours.Get<int32_t(const char*)>(l.insert);
    std::vector<std::string> entries;
    for (int fill : {127, 254}) {
      while (static_cast<int>(entries.size()) < fill) {
        entries.push_back("Entry" + std::to_string(entries.size()) + "-Tool.EXE");
        insert(entries.back().c_str());
      }
      std::vector<const char*> texts;
      for (const std::string& e : entries) texts.push_back(e.c_str());
      b.floors.byte_scan_set(texts.data(), fill, kAppPath.c_str());
      b.Time(
          std::string(l.test) + ", " + std::to_string(fill) + " entries, no match", "byte scan", TestOf(l.test),
          [&] { b.floors.byte_scan(); }, 2000);
    }
  }
}

}  // namespace bench
