// Every export through the DLL: each row calls one export with a distinct
// value in every argument, then reads the effect back twice, through the
// getter exports and through the bytes of a view of the test's own, and
// checks the fields the call may change and a neighbour that it may not.
#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "api.h"
#include "test_window.h"

#include "dravolin/results.h"

namespace wine_test {
namespace {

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
std::vector<std::string>& FailedChecks() {
  static std::vector<std::string> failed;
  return failed;
}
#define CHECK_OR(cond, what)                        \
  do {                                              \
    if (!(cond)) FailedChecks().emplace_back(what); \
  } while (0)

// A text of n characters that names its row, so that no two fields hold
// the same text.
std::string Text(const char* tag, std::size_t n) {
  std::string s = tag;
  while (s.size() < n) s += static_cast<char>('a' + s.size() % 26);
  s.resize(n);
  return s;
}

// ---- The text fields: each setter stores the longest text that fits,
// whole, into its own field only; each getter reads the live bytes and
// writes nothing past the field's size.

struct TextField {
  const char* setter;
  const char* getter;
  std::size_t size;
  char* (*field)(Fixture&);
};

const TextField kTexts[] = {
    {"SetDomain", "GetDomain", 260, [](Fixture& f) { return f.main().Domain; }},
    {"Q_SetClipBoardOwner", "Q_GetClipBoardOwner", 2000, [](Fixture& f) { return f.main().ClipboardOwner; }},
    {"SetImagePath", "GetImagePath", 4096, [](Fixture& f) { return f.main().ImagePath; }},
    {"QMVSetConfigFilePath", "QMVGetConfigFilePath", 2048, [](Fixture& f) { return f.qmv().QmvConfigPath; }},
};

void TextRows(std::vector<Row>& rows) {
  for (const TextField& t : kTexts) {
    rows.push_back({t.setter, [&t](Fixture& f) -> Outcome {
                      for (const TextField& other : kTexts) std::strcpy(other.field(f), other.setter);
                      const std::string text = Text(t.setter, t.size - 1);
                      CHECK_OR(f.Get<int32_t(const char*)>(t.setter)(text.c_str()) == DRAVOLIN_OK, "result");
                      CHECK_OR(std::memcmp(t.field(f), text.c_str(), t.size) == 0, "not stored whole");
                      for (const TextField& other : kTexts)
                        if (&other != &t)
                          CHECK_OR(std::strcmp(other.field(f), other.setter) == 0, "another field changed");
                      std::vector<char> out(t.size, 0);
                      CHECK_OR(f.Get<int32_t(char*)>(t.getter)(out.data()) == DRAVOLIN_OK && text == out.data(),
                               "getter");
                      return {};
                    }});
    rows.push_back({t.getter, [&t](Fixture& f) -> Outcome {
                      for (const TextField& other : kTexts) std::strcpy(other.field(f), other.getter);
                      const std::string text = Text(t.getter, t.size - 1);
                      std::memcpy(t.field(f), text.c_str(), t.size);  // as another process writes it
                      std::vector<char> out(t.size + 16, '#');
                      CHECK_OR(f.Get<int32_t(char*)>(t.getter)(out.data()) == DRAVOLIN_OK, "result");
                      CHECK_OR(text == out.data(), "not the field's live text");
                      CHECK_OR(out[t.size] == '#', "wrote past the field's size");
                      return {};
                    }});
  }
}

// ---- The five lists: insert, erase and test of each, checked against its
// own slots and against the other four, which must not change.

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

// ---- The scalar settings, options and policies.

void ValueRows(std::vector<Row>& rows) {
  rows.push_back({"Q_SetPiece", [](Fixture& f) -> Outcome {
                    f.main().OwnerCount = 3;
                    CHECK_OR(f.api.Q_SetPiece(0x1234ABCD) == DRAVOLIN_OK, "result");
                    CHECK_OR(f.main().Piece == 0x1234ABCD, "bytes");
                    CHECK_OR(f.api.Q_GetPiece() == 0x1234ABCD, "getter");
                    CHECK_OR(f.main().OwnerCount == 3 && f.main().DependWindowCount == 0, "a neighbour changed");
                    return {};
                  }});
  rows.push_back({"Q_GetPiece", [](Fixture& f) -> Outcome {
                    f.main().Piece = -0x600D;
                    CHECK_OR(f.api.Q_GetPiece() == -0x600D, "not the live value");
                    return {};
                  }});
  rows.push_back({"SetDefaultProtect", [](Fixture& f) -> Outcome {
                    CHECK_OR(f.api.SetDefaultProtect(0x77) == DRAVOLIN_OK, "result");
                    CHECK_OR(f.main().DefaultProtect == 0x77, "bytes");
                    CHECK_OR(f.main().ImagePath[0] == 0 && f.main().DependWindowEntries[99].Reserved236 == 0,
                             "a neighbour changed");
                    return {};
                  }});
  rows.push_back({"Q_SetProtect", [](Fixture& f) -> Outcome {
                    f.api.Q_SetProtect(1017, 0x1017);
                    f.api.Q_SetProtect(1005, 0x1005);
                    CHECK_OR(f.main().Option1017 == 0x1017 && f.main().Option1005 == 0x1005, "bytes");
                    CHECK_OR(f.main().Option1016 == 0 && f.main().Option1018 == 0 && f.main().Option1004 == 0,
                             "a neighbour's slot written");
                    CHECK_OR(f.api.Q_GetProtect(1017) == 0x1017, "getter");
                    return {};
                  }});
  rows.push_back({"Q_GetProtect", [](Fixture& f) -> Outcome {
                    f.main().Option1019 = 0x1019;
                    f.main().Option1000 = 0x1000;
                    CHECK_OR(f.api.Q_GetProtect(1019) == 0x1019 && f.api.Q_GetProtect(1000) == 0x1000, "slot");
                    CHECK_OR(f.api.Q_GetProtect(1020) == 0 && f.api.Q_GetProtect(1003) == 0, "another slot's value");
                    return {};
                  }});
  rows.push_back({"QMVSetPolicy", [](Fixture& f) -> Outcome {
                    CHECK_OR(f.api.QMVSetPolicy(1007, 0x7007, "not read") == DRAVOLIN_OK, "result");
                    CHECK_OR(f.qmv().Policy.Policy1003To1016[4] == 0x7007, "bytes");
                    CHECK_OR(f.qmv().Policy.Policy1003To1016[3] == 0 && f.qmv().Policy.Policy1003To1016[5] == 0,
                             "a neighbour's value written");
                    const std::string text = Text("policy", 259);
                    CHECK_OR(f.api.QMVSetPolicy(1002, 5, text.c_str()) == DRAVOLIN_OK, "result of a text");
                    CHECK_OR(std::memcmp(f.qmv().Policy.Policy1002, text.c_str(), 260) == 0, "text not stored whole");
                    CHECK_OR(f.qmv().Policy.Policy1000[0] == 0 && f.qmv().Policy.Policy1003To1016[0] == 0,
                             "a neighbour written");
                    return {};
                  }});
  rows.push_back({"QMVGetPolicy", [](Fixture& f) -> Outcome {
                    f.qmv().Policy.Policy1003To1016[6] = -0x1009;
                    std::strcpy(f.qmv().Policy.Policy1000, "policy text");
                    int32_t value = 0;
                    char text[512] = "untouched";
                    CHECK_OR(f.api.QMVGetPolicy(1009, &value, text) == DRAVOLIN_OK && value == -0x1009, "value");
                    CHECK_OR(std::strcmp(text, "untouched") == 0, "text written for a value code");
                    CHECK_OR(
                        f.api.QMVGetPolicy(1000, &value, text) == DRAVOLIN_OK && std::strcmp(text, "policy text") == 0,
                        "text");
                    return {};
                  }});
  rows.push_back({"IsOwnerProcessMe", [](Fixture& f) -> Outcome {
                    std::strcpy(f.main().OwnerNames[0].Text, "Nobody");
                    std::strcpy(f.main().OwnerNames[1].Text, "Own7");
                    f.main().OwnerCount = 2;
                    std::strcpy(f.main().OwnerNames[2].Text, "Beyond");
                    CHECK_OR(f.api.IsOwnerProcessMe("C:\\x\\Own7.exe") == DRAVOLIN_OWNER_FOUND,
                             "an owner name not found");
                    CHECK_OR(f.api.IsOwnerProcessMe("C:\\x\\own7.exe") == DRAVOLIN_OWNER_NOT_FOUND, "case folded");
                    CHECK_OR(f.api.IsOwnerProcessMe("C:\\Beyond.exe") == DRAVOLIN_OWNER_NOT_FOUND,
                             "a slot beyond OwnerCount tested");
                    return {};
                  }});
}

// ---- Processes, windows, the log and the sections.

constexpr uint32_t kFakePid = 0x40000123;

// Rows of the protected-process table and its flags.
void ProtectedProcessRows(std::vector<Row>& rows) {
  rows.push_back({"AddDepend", [](Fixture& f) -> Outcome {
                    f.main().ProtectPids[0] = 0x40000999;
                    f.main().DependKeyRows[0][0] = 1;
                    CHECK_OR(f.api.AddDepend(kFakePid, 0x1111) == DRAVOLIN_OK &&
                                 f.api.AddDepend(kFakePid, 0x2222) == DRAVOLIN_OK,
                             "result");
                    CHECK_OR(f.main().ProtectPids[1] == kFakePid, "id not in the first free slot");
                    CHECK_OR(f.main().DependKeyRows[1][0] == 0x1111 && f.main().DependKeyRows[1][1] == 0x2222, "keys");
                    CHECK_OR(f.main().DependKeyRows[0][1] == 0 && f.main().ProtectPids[2] == 0, "a neighbour changed");
                    CHECK_OR(f.api.Q_GetProtectCount() == 2, "count");
                    return {};
                  }});
  rows.push_back({"DelDepend", [](Fixture& f) -> Outcome {
                    f.main().ProtectPids[3] = kFakePid;
                    f.main().DependKeyRows[3][0] = 5;
                    f.main().DependKeyRows[3][1] = 9;
                    f.main().ProtectPids[4] = kFakePid + 1;
                    f.main().DependKeyRows[4][0] = 5;
                    CHECK_OR(f.api.DelDepend(kFakePid, 5) == DRAVOLIN_STILL_REGISTERED, "other keys remain");
                    CHECK_OR(f.main().DependKeyRows[3][0] == 0 && f.main().DependKeyRows[3][1] == 9, "key removed");
                    CHECK_OR(f.main().DependKeyRows[4][0] == 5, "another process's key removed");
                    CHECK_OR(f.api.DelDepend(kFakePid, 9) == DRAVOLIN_NOT_REGISTERED, "last key");
                    CHECK_OR(f.main().ProtectPids[3] == 0 && f.main().ProtectPids[4] == kFakePid + 1, "slots");
                    return {};
                  }});
  rows.push_back({"Q_SetProtectFlag", [](Fixture& f) -> Outcome {
                    f.main().ProtectPids[2] = kFakePid;  // no such process
                    f.main().DependKeyRows[2][0] = 1;
                    f.main().ProtectPids[5] = GetCurrentProcessId();
                    f.main().DependKeyRows[5][0] = 1;
                    CHECK_OR(f.api.Q_SetProtectFlag() == 1, "a live process remains");
                    CHECK_OR(f.main().ProtectPids[2] == 0 && f.main().DependKeyRows[2][0] == 0, "ended one kept");
                    CHECK_OR(f.main().ProtectPids[5] == GetCurrentProcessId() && f.main().ProtectCount == 1, "count");
                    return {};
                  }});
  rows.push_back({"Q_GetProtectCount", [](Fixture& f) -> Outcome {
                    for (int slot : {0, 7, 254}) {
                      f.main().ProtectPids[slot] = kFakePid + static_cast<uint32_t>(slot);
                      f.main().DependKeyRows[slot][0] = 1;
                    }
                    CHECK_OR(f.api.Q_GetProtectCount() == 3 && f.main().ProtectCount == 3, "count");
                    CHECK_OR(f.main().ProtectPids[0] != 0, "swept");
                    return {};
                  }});
  rows.push_back({"Q_GetProtectFlag", [](Fixture& f) -> Outcome {
                    f.main().ProtectPids[0] = kFakePid;
                    f.main().DependKeyRows[0][0] = 1;
                    Child registered("protect-flag 1");
                    CHECK_OR(registered.Wait() == 0, "a process is registered: 1");
                    std::strcpy(f.main().ExceptNames[0].Text, "dravolin_child");
                    f.main().ExceptCount = 1;
                    Child exempt("protect-flag 0");
                    CHECK_OR(exempt.Wait() == 0, "the except list exempts the caller: 0");
                    return {};
                  }});
}

// Rows of the dependent-window table.
void WindowRows(std::vector<Row>& rows) {
  rows.push_back({"AddDependHwnd", [](Fixture& f) -> Outcome {
                    HWND w = NewTestWindow(false);
                    CHECK_OR(f.api.AddDependHwnd(w) == DRAVOLIN_OK, "result");
                    const DependWindowEntry& e = f.main().DependWindowEntries[0];
                    CHECK_OR(e.Window == static_cast<uint32_t>(reinterpret_cast<uintptr_t>(w)), "window");
                    CHECK_OR(e.Kind == 2 && e.ProcessId == GetCurrentProcessId(), "kind and owner");
                    CHECK_OR(f.main().DependWindowCount == 1 && f.main().DependWindowEntries[1].Kind == 0, "count");
                    DestroyWindow(w);
                    return {};
                  }});
  rows.push_back({"DelDependHwnd", [](Fixture& f) -> Outcome {
                    f.api.Q_GetShareData();
                    f.main().DependWindowCount = 2;
                    for (int i = 0; i < 2; ++i) {
                      f.main().DependWindowEntries[i].Kind = 6;
                      f.main().DependWindowEntries[i].Window = 0x5000 + 2 * static_cast<uint32_t>(i);
                      f.main().DependWindowEntries[i].ProcessId = 77;
                    }
                    CHECK_OR(f.api.DelDependHwnd(reinterpret_cast<void*>(0x5002)) == DRAVOLIN_OK, "result");
                    CHECK_OR(
                        f.main().DependWindowEntries[1].Kind == 0 && f.main().DependWindowEntries[1].Window == 0x5002,
                        "removed as a removal leaves it");
                    CHECK_OR(f.main().DependWindowEntries[0].Kind == 6, "another entry removed");
                    return {};
                  }});
}

// Rows of the document-protection processes.
void DocumentProcessRows(std::vector<Row>& rows) {
  rows.push_back({"AddQMVDepend", [](Fixture& f) -> Outcome {
                    f.qmv().QmvPids[0] = 5;
                    CHECK_OR(f.api.AddQMVDepend(kFakePid) == DRAVOLIN_OK && f.api.AddQMVDepend(kFakePid) == DRAVOLIN_OK,
                             "result");
                    CHECK_OR(f.qmv().QmvPids[1] == kFakePid && f.qmv().QmvPids[2] == 0, "one slot, the first free");
                    CHECK_OR(f.main().ProtectPids[1] == 0, "written to the protected table");
                    return {};
                  }});
  rows.push_back({"DelQMVDepend", [](Fixture& f) -> Outcome {
                    f.qmv().QmvPids[4] = kFakePid;
                    f.qmv().QmvPids[5] = kFakePid + 1;
                    CHECK_OR(f.api.DelQMVDepend(kFakePid) == DRAVOLIN_OK, "result");
                    CHECK_OR(f.qmv().QmvPids[4] == 0 && f.qmv().QmvPids[5] == kFakePid + 1, "slots");
                    return {};
                  }});
  rows.push_back({"P_GetProtectFlag", [](Fixture& f) -> Outcome {
                    f.qmv().QmvPids[9] = kFakePid;  // registered, but no such process
                    Child keep("expect-qmv-flag 0 1");
                    CHECK_OR(keep.Wait() == 0, "mode 0 keeps an ended process: 1");
                    CHECK_OR(f.qmv().QmvPids[9] == kFakePid, "mode 0 swept");
                    Child sweep("expect-qmv-flag 1 0");
                    CHECK_OR(sweep.Wait() == 0, "mode 1 drops it: 0");
                    CHECK_OR(f.qmv().QmvPids[9] == 0, "mode 1 did not sweep");
                    return {};
                  }});
}

// Rows of the admin log.
void AdminLogRows(std::vector<Row>& rows) {
  rows.push_back({"SetQAdminLog", [](Fixture& f) -> Outcome {
                    const int32_t values[6] = {11, 12, 13, 14, 15, 16};
                    const auto self = static_cast<int32_t>(GetCurrentProcessId());
                    const std::string shorts = Text("S", 19), medium = Text("M", 99), key = Text("K", 259),
                                      second = Text("N", 259), code = Text("C", 9), longer = Text("L", 4097);
                    CHECK_OR(f.api.SetQAdminLog(self, 0x1D, shorts.c_str(), medium.c_str(), key.c_str(), second.c_str(),
                                                code.c_str(), longer.c_str(), values) == DRAVOLIN_OK,
                             "result");
                    const AdminLogRecord& r = f.log().AdminLogRecords[49];
                    CHECK_OR(r.LogPid == self && r.LogKeyNumber == 0x1D, "pid and key number");
                    CHECK_OR(shorts == r.LogShortText && medium == r.LogMediumText && key == r.LogKeyName &&
                                 second == r.LogSecondName && code == r.LogKeyCode && longer == r.LogLongText,
                             "a text not in its own field, whole");
                    CHECK_OR(std::memcmp(r.LogValues, values, sizeof values) == 0, "values");
                    CHECK_OR(f.log().AdminLogRecords[48].LogPid == 0, "a second record written");
                    return {};
                  }});
  rows.push_back({"DelQAdminLog", [](Fixture& f) -> Outcome {
                    for (int i : {10, 11}) {
                      AdminLogRecord& r = f.log().AdminLogRecords[i];
                      r.LogPid = static_cast<int32_t>(GetCurrentProcessId());
                      r.LogKeyNumber = 7;
                      std::strcpy(r.LogKeyName, i == 10 ? "name" : "other");
                      std::strcpy(r.LogKeyCode, "CODE");
                    }
                    CHECK_OR(f.api.DelQAdminLog(static_cast<int32_t>(GetCurrentProcessId()), 7, "NAME", "code") ==
                                 DRAVOLIN_OK,
                             "result");
                    CHECK_OR(f.log().AdminLogRecords[10].LogPid == 0, "the matching record stays");
                    CHECK_OR(f.log().AdminLogRecords[11].LogPid != 0, "a record of another key removed");
                    return {};
                  }});
  rows.push_back({"GetQAdminLog", [](Fixture& f) -> Outcome {
                    f.log().AdminLogRecords[20].LogPid = static_cast<int32_t>(GetCurrentProcessId());
                    f.log().AdminLogRecords[20].LogKeyNumber = 20;
                    f.log().AdminLogRecords[30].LogPid = static_cast<int32_t>(kFakePid);  // no such process
                    AdminLogRecord* records[50];
                    int32_t count = -1;
                    CHECK_OR(f.api.GetQAdminLog(records, &count) == DRAVOLIN_OK && count == 1, "count");
                    CHECK_OR(records[0]->LogKeyNumber == 20, "record");
                    f.log().AdminLogRecords[20].LogKeyNumber = 21;
                    CHECK_OR(records[0]->LogKeyNumber == 21, "not a pointer into the live section");
                    CHECK_OR(f.log().AdminLogRecords[30].LogPid == 0, "the ended process's record kept");
                    return {};
                  }});
}

// Rows of the main section itself.
void SectionRows(std::vector<Row>& rows) {
  rows.push_back({"Q_GetShareData", [](Fixture& f) -> Outcome {
                    MainSegment* view = f.api.Q_GetShareData();
                    CHECK_OR(view != nullptr && view == f.api.Q_GetShareData(), "the same pointer");
                    f.main().Domain[0] = 'Z';
                    CHECK_OR(view->Domain[0] == 'Z', "not the live section");
                    return {};
                  }});
  rows.push_back({"CloseMemMap", [](Fixture& f) -> Outcome {
                    MainSegment* view = f.api.Q_GetShareData();
                    f.main().ProtectCount = 1;
                    CHECK_OR(f.api.CloseMemMap() == DRAVOLIN_OK && f.api.Q_GetShareData() == view,
                             "kept while counted");
                    f.main().ProtectCount = 0;
                    f.main().Piece = 0x3C;
                    CHECK_OR(f.api.CloseMemMap() == DRAVOLIN_OK, "result");
                    MEMORY_BASIC_INFORMATION info{};
                    VirtualQuery(view, &info, sizeof info);
                    CHECK_OR(info.State == MEM_FREE, "the view is still mapped");
                    CHECK_OR(f.api.Q_GetPiece() == 0x3C, "attached again to the same section");
                    CHECK_OR(f.api.CloseMemMap() == DRAVOLIN_OK && f.api.CloseMemMap() == DRAVOLIN_FAILED,
                             "a second close: not attached");
                    return {};
                  }});
}

// ---- A row of its own for every option code and every policy code: a
// fault that writes one code's value into a neighbour's slot, or reads
// another code, turns that code's row red.

struct CodeSlot {
  int32_t code;
  int32_t* (*slot)(Fixture&);
};

// The option block as the layout declares it (1003 and 1012 have no slot).
const CodeSlot kOptionSlots[] = {
#define DRAVOLIN_OPTION(n)                            \
  {                                                   \
    n, [](Fixture& f) { return &f.main().Option##n; } \
  }
    DRAVOLIN_OPTION(1000),
    DRAVOLIN_OPTION(1001),
    DRAVOLIN_OPTION(1002),
    DRAVOLIN_OPTION(1004),
    DRAVOLIN_OPTION(1005),
    DRAVOLIN_OPTION(1006),
    DRAVOLIN_OPTION(1007),
    DRAVOLIN_OPTION(1008),
    DRAVOLIN_OPTION(1009),
    DRAVOLIN_OPTION(1010),
    DRAVOLIN_OPTION(1011),
    DRAVOLIN_OPTION(1013),
    DRAVOLIN_OPTION(1014),
    DRAVOLIN_OPTION(1015),
    DRAVOLIN_OPTION(1016),
    DRAVOLIN_OPTION(1017),
    DRAVOLIN_OPTION(1018),
    DRAVOLIN_OPTION(1019),
    DRAVOLIN_OPTION(1020),
#undef DRAVOLIN_OPTION
    {-1008, [](Fixture& f) { return &f.main().SavedOption1008; }},
    {-1009, [](Fixture& f) { return &f.main().SavedOption1009; }},
    {-1010, [](Fixture& f) { return &f.main().SavedOption1010; }},
};

int32_t Pattern(int32_t code) { return 0x5000 + code; }  // a value no other slot holds

void FillOptions(Fixture& f) {
  for (const CodeSlot& s : kOptionSlots) *s.slot(f) = Pattern(s.code);
}

// Every option slot but `changed` as FillOptions left it.
Outcome OthersKept(Fixture& f, int32_t changed) {
  for (const CodeSlot& s : kOptionSlots)
    if (s.code != changed && s.code != 1011)
      CHECK_OR(*s.slot(f) == Pattern(s.code), "slot " + std::to_string(s.code) + " written");
  return {};
}

void OptionRows(std::vector<Row>& rows) {
  static std::deque<std::string> names;  // rows keep pointers to them: a deque never moves its elements
  for (const CodeSlot& s : kOptionSlots) {
    if (s.code < 0) continue;
    const int32_t code = s.code;
    auto slot = s.slot;
    names.push_back("Q_SetProtect_" + std::to_string(code));
    rows.push_back({names.back().c_str(), [code, slot](Fixture& f) -> Outcome {
                      FillOptions(f);
                      if (code == 1011) f.main().Option1011 = 0;  // off: turning it on saves 1008..1010
                      const int32_t value = 0x7A000000 | code;
                      f.api.Q_SetProtect(code, value);
                      CHECK_OR(*slot(f) == value, "its slot");
                      if (code == 1011) {  // on: 1008..1010 saved
                        CHECK_OR(f.main().SavedOption1008 == Pattern(1008) &&
                                     f.main().SavedOption1009 == Pattern(1009) &&
                                     f.main().SavedOption1010 == Pattern(1010),
                                 "the saved copies");
                        return {};
                      }
                      const Outcome kept = OthersKept(f, code);
                      if (!kept.empty()) return kept;
                      CHECK_OR(f.api.Q_GetProtect(code) == value, "read back");
                      return {};
                    }});
    names.push_back("Q_GetProtect_" + std::to_string(code));
    rows.push_back({names.back().c_str(), [code](Fixture& f) -> Outcome {
                      FillOptions(f);
                      CHECK_OR(f.api.Q_GetProtect(code) == Pattern(code), "another slot's value");
                      return OthersKept(f, -1);
                    }});
  }
}

// The policy block: 1000 and 1002 are texts, the others values.
int32_t* PolicyValue(Fixture& f, int32_t code) {
  return code == 1001 ? &f.qmv().Policy.Policy1001 : &f.qmv().Policy.Policy1003To1016[code - 1003];
}
char* PolicyText(Fixture& f, int32_t code) {
  return code == 1000 ? f.qmv().Policy.Policy1000 : f.qmv().Policy.Policy1002;
}
bool IsText(int32_t code) { return code == 1000 || code == 1002; }
std::string PolicyPattern(int32_t code) { return "kept " + std::to_string(code); }

void FillPolicies(Fixture& f) {
  for (int32_t code = 1000; code <= 1016; ++code) {
    if (IsText(code)) {
      std::strcpy(PolicyText(f, code), PolicyPattern(code).c_str());
    } else {
      *PolicyValue(f, code) = Pattern(code);
    }
  }
}

Outcome PoliciesKept(Fixture& f, int32_t changed) {
  for (int32_t code = 1000; code <= 1016; ++code) {
    if (code == changed) continue;
    const bool kept =
        IsText(code) ? PolicyPattern(code) == PolicyText(f, code) : *PolicyValue(f, code) == Pattern(code);
    CHECK_OR(kept, "policy " + std::to_string(code) + " written");
  }
  return {};
}

void PolicyRows(std::vector<Row>& rows) {
  static std::deque<std::string> names;  // rows keep pointers to them: a deque never moves its elements
  for (int32_t code = 1000; code <= 1016; ++code) {
    names.push_back("QMVSetPolicy_" + std::to_string(code));
    rows.push_back({names.back().c_str(), [code](Fixture& f) -> Outcome {
                      FillPolicies(f);
                      const int32_t value = 0x6B000000 | code;
                      const std::string text = "set " + std::to_string(code);
                      CHECK_OR(f.api.QMVSetPolicy(code, value, text.c_str()) == DRAVOLIN_OK, "result");
                      CHECK_OR(IsText(code) ? text == PolicyText(f, code) : *PolicyValue(f, code) == value,
                               "its field");
                      return PoliciesKept(f, code);
                    }});
    names.push_back("QMVGetPolicy_" + std::to_string(code));
    rows.push_back({names.back().c_str(), [code](Fixture& f) -> Outcome {
                      FillPolicies(f);
                      int32_t value = 0;
                      char text[512] = "";
                      CHECK_OR(f.api.QMVGetPolicy(code, &value, text) == DRAVOLIN_OK, "result");
                      CHECK_OR(IsText(code) ? PolicyPattern(code) == text : value == Pattern(code),
                               "another code's field");
                      return PoliciesKept(f, -1);
                    }});
  }
}

std::vector<Row> AllRows() {
  std::vector<Row> rows;
  TextRows(rows);
  ListRows(rows);
  ValueRows(rows);
  ProtectedProcessRows(rows);
  WindowRows(rows);
  DocumentProcessRows(rows);
  AdminLogRows(rows);
  SectionRows(rows);
  OptionRows(rows);
  PolicyRows(rows);
  return rows;
}

// Every export has a row, each under its own name; and every row is of an
// export: its name is the export's, or the export's and a code.
TEST(ExportTable, EveryExportHasARow) {
  std::vector<std::string> names;
  for (const Row& row : AllRows()) names.emplace_back(row.name);
  for (const char* name : kDravolinExportNames)
    EXPECT_EQ(std::count(names.begin(), names.end(), name), 1) << name << ": one row per export";
  for (const std::string& row : names) {
    const bool known =
        std::any_of(std::begin(kDravolinExportNames), std::end(kDravolinExportNames),
                    [&](const char* name) { return row == name || row.rfind(std::string(name) + "_", 0) == 0; });
    EXPECT_TRUE(known) << row << ": a row of no export";
  }
}

class ExportTableRow : public ::testing::TestWithParam<Row> {};

TEST_P(ExportTableRow, ChangesItsFieldsAndNoNeighbour) {
  Fixture f;
  ASSERT_TRUE(f.views.ok());
  f.views.ZeroAll();
  FailedChecks().clear();
  std::string failed = GetParam().run(f);
  for (const std::string& check : FailedChecks()) failed += (failed.empty() ? "" : "; ") + check;
  EXPECT_EQ(failed, "");
}

INSTANTIATE_TEST_SUITE_P(ExportTable, ExportTableRow, ::testing::ValuesIn(AllRows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace wine_test
