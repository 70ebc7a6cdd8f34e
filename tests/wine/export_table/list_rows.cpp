// The five lists: insert, erase and test of each, checked against its own
// slots and against the other four, which must not change.
#include <cstring>

#include "export_rows.h"

namespace wine_test::export_table {
namespace {

struct ListPlace {
  NameSlot* slots;
  int32_t* next;
  int32_t* count;
};

ListPlace Place(Fixture& f, int list) {
  switch (list) {
    case 0:
      return {f.main().ExceptNames, &f.main().ExceptNext, &f.main().ExceptCount};
    case 1:
      return {f.except().InjectExcept.Names, &f.except().InjectExcept.Next, &f.except().InjectExcept.Count};
    case 2:
      return {f.except().ClipboardExcept.Names, &f.except().ClipboardExcept.Next, &f.except().ClipboardExcept.Count};
    case 3:
      return {f.qmv().QmvProtectNames, nullptr, nullptr};
    default:
      return {f.qmv().QmvDocumentNames, nullptr, nullptr};
  }
}

const char* const kListExports[5][3] = {
    {"InsertExceptProcess", "EarseExceptProcess", "IsExceptProcess"},
    {"InsertInjectExceptProcess", "EarseInjectExceptProcess", "IsInjectExceptProcess"},
    {"InsertClipboardExceptProcess", "EarseClipboardExceptProcess", "IsClipboardExceptProcess"},
    {"QMVInsertProtectProcess", "QMVEarseProtectProcess", "QMVIsProtectProcess"},
    {"QMVInsertProtectDocumentName", "QMVEarseProtectDocumentName", "QMVIsDocumentName"},
};

}  // namespace

void ListRows(std::vector<Row>& rows) {
  for (int list = 0; list < 5; ++list) {
    const char* insert = kListExports[list][0];
    const char* erase = kListExports[list][1];
    const char* test = kListExports[list][2];
    rows.push_back(
        {insert, [=](Fixture& f) -> Outcome {
           const std::string name = Text(insert, 259);
           CHECK_OR(f.Get<int32_t(const char*)>(insert)(name.c_str()) == DRAVOLIN_OK, "result");
           for (int other = 0; other < 5; ++other) {
             const ListPlace p = Place(f, other);
             const bool stored = std::memcmp(p.slots[0].Text, name.c_str(), 260) == 0;
             CHECK_OR(stored == (other == list), other == list ? "not stored whole" : "stored in another list");
             if (p.next != nullptr) CHECK_OR((*p.next == 1 && *p.count == 1) == (other == list), "cursor and count");
           }
           CHECK_OR(Place(f, list).slots[1].Text[0] == 0, "a second slot written");
           CHECK_OR(f.Get<int32_t(const char*)>(test)(("C:\\" + name).c_str()) == DRAVOLIN_LISTED, "not found after");
           return {};
         }});
    rows.push_back({erase, [=](Fixture& f) -> Outcome {
                      for (int l = 0; l < 5; ++l) {
                        const ListPlace p = Place(f, l);
                        std::strcpy(p.slots[0].Text, "keep.exe");
                        std::strcpy(p.slots[1].Text, "gone.exe");
                        if (p.next != nullptr) *p.next = *p.count = 2;
                      }
                      CHECK_OR(f.Get<int32_t(const char*)>(erase)("C:\\GONE.EXE") == DRAVOLIN_OK, "result");
                      for (int l = 0; l < 5; ++l) {
                        const ListPlace p = Place(f, l);
                        CHECK_OR(std::strcmp(p.slots[0].Text, "keep.exe") == 0, "erased an entry that did not match");
                        const bool erased = l == list;
                        const char* expected = !erased ? "gone.exe" : p.next != nullptr ? "???.???" : "";
                        CHECK_OR(std::strcmp(p.slots[1].Text, expected) == 0,
                                 erased ? "not erased as its kind of list erases" : "erased in another list");
                        if (erased && p.next == nullptr)
                          for (char c : p.slots[1].Text) CHECK_OR(c == 0, "slot not cleared whole");
                        if (p.next != nullptr) CHECK_OR(*p.next == 2 && *p.count == 2, "cursor or count moved");
                      }
                      return {};
                    }});
    rows.push_back({test, [=](Fixture& f) -> Outcome {
                      const ListPlace p = Place(f, list);
                      std::strcpy(p.slots[0].Text, "Listed");
                      if (p.next != nullptr) *p.next = *p.count = 1;
                      auto is = f.Get<int32_t(const char*)>(test);
                      CHECK_OR(is("C:\\LISTED.exe") == DRAVOLIN_LISTED, "a live entry not found");
                      CHECK_OR(is("C:\\other.exe") == DRAVOLIN_NOT_LISTED, "an unlisted name found");
                      std::strcpy(p.slots[0].Text, "Changed");
                      CHECK_OR(is("C:\\LISTED.exe") == DRAVOLIN_NOT_LISTED, "answered from a stale copy");
                      return {};
                    }});
  }
}

}  // namespace wine_test::export_table
