// The families of dravolinctl beyond the scalar settings.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands.h"
#include "dravolin/dravolin.h"

namespace ctl {
namespace {

// Counts read from the shared sections bound loops over fixed arrays, so they are forced into
// 0..limit first: with limit 254, -3 becomes 0 and 300 becomes 254.
int Clamp(int32_t value, int limit) { return value < 0 ? 0 : value > limit ? limit : value; }

// ---- Name lists ----

struct ListOps {
  // ViewOf compares against the same spellings, so a list added to kLists needs a branch there
  // before show can work.
  const char* name;
  int32_t (*insert)(const char*);
  int32_t (*erase)(const char*);
  int32_t (*test)(const char*);
};

const ListOps kLists[] = {
    {"except", InsertExceptProcess, EarseExceptProcess, IsExceptProcess},
    {"inject", InsertInjectExceptProcess, EarseInjectExceptProcess, IsInjectExceptProcess},
    {"clipboard", InsertClipboardExceptProcess, EarseClipboardExceptProcess, IsClipboardExceptProcess},
    {"qmv-process", QMVInsertProtectProcess, QMVEarseProtectProcess, QMVIsProtectProcess},
    {"qmv-document", QMVInsertProtectDocumentName, QMVEarseProtectDocumentName, QMVIsDocumentName},
};

// The match is exact, case included. The pointer goes into the static table, so it stays valid; an
// unknown name gives null.
const ListOps* FindList(const std::string& name) {
  for (const ListOps& l : kLists)
    if (name == l.name) return &l;
  return nullptr;
}

// The slots a list shows: cursor lists up to their count, free-slot lists all.
struct ListView {
  // Points into mapped shared memory, not at a copy, so the texts can change while they are
  // printed.
  const NameSlot* slots;
  int shown;
  // next and count are kept unclamped, as the section holds them, and have a meaning only when
  // cursor is true.
  int32_t next;
  int32_t count;
  bool cursor;
};

// Returns false for an unknown name or a section that cannot be reached. The except list comes
// through the library's own view; the other four are mapped here, two from each section.
bool ViewOf(const std::string& name, ListView* view) {
  if (name == "except") {
    MainSegment* m = Q_GetShareData();
    if (!m) return false;
    *view = {m->ExceptNames, Clamp(m->ExceptCount, 254), m->ExceptNext, m->ExceptCount, true};
    return true;
  }
  if (name == "inject" || name == "clipboard" || name == "qmv-process" || name == "qmv-document") {
    // These sections have no raw export; map them the way the library does.
    const bool except = name == "inject" || name == "clipboard";
    // Opening fails when the section does not exist, which is why List calls the list's test
    // function before it asks for a view.
    HANDLE h = OpenFileMappingA(FILE_MAP_READ, FALSE,
                                except ? DRAVOLIN_EXCEPT_SECTION_NAME : DRAVOLIN_QMV_SECTION_NAME);
    if (!h) return false;
    void* base = MapViewOfFile(h, FILE_MAP_READ, 0, 0, 0);
    // The view keeps the section alive after its handle is closed. It stays mapped on return,
    // because List reads through view->slots.
    CloseHandle(h);
    if (!base) return false;
    if (except) {
      auto* e = static_cast<ExceptSegment*>(base);
      const CursorListBlock& b = name == "inject" ? e->InjectExcept : e->ClipboardExcept;
      *view = {b.Names, Clamp(b.Count, 254), b.Next, b.Count, true};
    } else {
      // These lists give no cursor or count to go by, so 255 slots are offered and List skips the
      // empty ones.
      auto* q = static_cast<QmvSegment*>(base);
      *view = {name == "qmv-process" ? q->QmvProtectNames : q->QmvDocumentNames, 255, 0, 0, false};
    }
    return true;
  }
  return false;
}

int List(const Args& a) {
  if (a.size() < 2) return Fail("usage: list NAME insert|erase|test|show [TEXT]");
  const ListOps* list = FindList(a[0]);
  if (!list) return Fail("lists: except inject clipboard qmv-process qmv-document");
  const std::string& op = a[1];
  const char* text = a.size() > 2 ? a[2].c_str() : "";
  // The comma prints first and then returns 0: the library's result is shown as output and does
  // not become the exit code.
  if (op == "insert") return std::printf("insert: %d\n", list->insert(text)), 0;
  if (op == "erase") return std::printf("erase: %d\n", list->erase(text)), 0;
  if (op == "test") {
    const int32_t r = list->test(text);
    std::printf("%s\n", r == 0 ? "listed" : "not listed");
    return 0;
  }
  if (op == "show") {
    list->test("");  // attaches (or creates) the list's section
    ListView v{};
    if (!ViewOf(a[0], &v)) return Fail("the section cannot be mapped");
    if (v.cursor) std::printf("cursor %d, count %d\n", v.next, v.count);
    for (int i = 0; i < v.shown; ++i) {
      // An empty slot is skipped, not taken as the end, and the index printed stays the slot's
      // own.
      if (v.slots[i].Text[0] == '\0') continue;
      // The precision stops the read after 259 characters, even if a slot has no terminator.
      std::printf("  [%3d] \"%.259s\"\n", i, v.slots[i].Text);
    }
    return 0;
  }
  return Fail("operations: insert erase test show");
}

// ---- Document protection ----

int Policy(const Args& a) {
  if (a.size() < 2) return Fail("usage: policy get CODE | policy set CODE VALUE|TEXT");
  const int32_t code = std::atoi(a[1].c_str());
  // These two codes take a text, the others a number: "policy set 1000 abc" passes 0 and abc,
  // while "policy set 1001 3" passes 3 and an empty text.
  const bool text_code = code == 1000 || code == 1002;
  if (a[0] == "get") {
    int32_t value = 0;
    char text[512] = "";
    const int32_t r = QMVGetPolicy(code, &value, text);
    if (text_code) std::printf("%d = \"%s\" (result %d)\n", code, text, r);
    else std::printf("%d = %d (result %d)\n", code, value, r);
    // Unlike in List, the library's result decides the exit code here.
    return r == 0 ? 0 : 1;
  }
  if (a[0] == "set" && a.size() == 3) {
    const int32_t r = text_code ? QMVSetPolicy(code, 0, a[2].c_str()) : QMVSetPolicy(code, std::atoi(a[2].c_str()), "");
    std::printf("result %d\n", r);
    return r == 0 ? 0 : 1;
  }
  return Fail("usage: policy get CODE | policy set CODE VALUE|TEXT");
}

int ConfigPath(const Args& a) {
  if (a.size() == 1) return std::printf("result %d\n", QMVSetConfigFilePath(a[0].c_str())), 0;
  char path[2048];
  // path has no initial value, so it is printed only when the call returns 0.
  const int32_t r = QMVGetConfigFilePath(path);
  std::printf("%s\n", r == 0 ? path : "(not available)");
  return r == 0 ? 0 : 1;
}

int QmvProcess(const Args& a) {
  // Base 0 accepts decimal and hexadecimal ids: 500 and 0x1F4 name the same process.
  if (a.size() == 2 && a[0] == "add") return std::printf("%d\n", AddQMVDepend(std::strtoul(a[1].c_str(), 0, 0))), 0;
  if (a.size() == 2 && a[0] == "del") return std::printf("%d\n", DelQMVDepend(std::strtoul(a[1].c_str(), 0, 0))), 0;
  // Mode 1 also frees the registered processes that have ended, so this can change the section and
  // not just read it.
  if (a.size() == 2 && a[0] == "flag") return std::printf("%d\n", P_GetProtectFlag(std::atoi(a[1].c_str()))), 0;
  return Fail("usage: qmv add PID | qmv del PID | qmv flag MODE");
}

// ---- Admin log ----

bool IsAlive(int32_t pid) {
  HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  // OpenProcess reports ERROR_INVALID_PARAMETER for an id that no process has. Another error, such
  // as access denied, means the process exists, so it counts as alive.
  if (!h) return GetLastError() != ERROR_INVALID_PARAMETER;
  // A process that has ended can still be opened while some handle to it remains. Its object is
  // signalled at exit, so a zero wait that times out means it is still running.
  const bool alive = WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
  CloseHandle(h);
  return alive;
}

// The record's index in the log: its offset from the start of the view.
int RecordIndex(const AdminLogRecord* record) {
  MEMORY_BASIC_INFORMATION info{};
  // AllocationBase is the start of the mapped view for an address anywhere inside it. The index is
  // right only while the records begin at that start: a record three record sizes in gives 3.
  VirtualQuery(record, &info, sizeof info);
  const auto offset = reinterpret_cast<const char*>(record) - static_cast<const char*>(info.AllocationBase);
  return static_cast<int>(offset / static_cast<long>(sizeof(AdminLogRecord)));
}

// With no arguments the log is listed. An add or del with the wrong number of arguments misses its
// branch and ends at the usage text, as its first word is not list.
int Log(const Args& a) {
  if (!a.empty() && a[0] == "add" && a.size() >= 5) {
    const int32_t r = SetQAdminLog(std::atoi(a[1].c_str()), std::atoi(a[2].c_str()), "", "", a[3].c_str(), "",
                                   a[4].c_str(), a.size() > 5 ? a[5].c_str() : "", nullptr);
    return std::printf("result %d\n", r), 0;
  }
  if (!a.empty() && a[0] == "del" && a.size() == 5) {
    const int32_t r = DelQAdminLog(std::atoi(a[1].c_str()), std::atoi(a[2].c_str()), a[3].c_str(), a[4].c_str());
    return std::printf("result %d\n", r), 0;
  }
  if (!a.empty() && a[0] != "list") return Fail("usage: log [list] | log add PID KEY NAME CODE [TEXT] | log del PID KEY NAME CODE");
  AdminLogRecord* records[DRAVOLIN_ADMINLOG_RECORDS];
  int32_t count = 0;
  if (GetQAdminLog(records, &count) != 0) return Fail("the admin log cannot be attached");
  std::printf("%-6s %-8s %-5s %-6s %-20s %-10s %s\n", "record", "pid", "state", "key", "key name", "key code", "texts");
  // The loop is clamped to the size of records, while the last line prints the count as received.
  for (int i = 0; i < Clamp(count, DRAVOLIN_ADMINLOG_RECORDS); ++i) {
    const AdminLogRecord& r = *records[i];
    std::printf("%-6d %-8d %-5s %-6d %-20.259s %-10.9s \"%.19s\" \"%.99s\" \"%.259s\" \"%.4097s\"\n",
                RecordIndex(&r), r.LogPid, IsAlive(r.LogPid) ? "live" : "ended", r.LogKeyNumber, r.LogKeyName,
                r.LogKeyCode, r.LogShortText, r.LogMediumText, r.LogSecondName, r.LogLongText);
  }
  std::printf("%d records\n", count);
  return 0;
}

// ---- Protected processes and windows ----

void PrintProtected(const MainSegment* main) {
  std::printf("Protected processes\n");
  for (int r = 0; r < DRAVOLIN_PID_SLOTS; ++r) {
    // One copy of the slot serves the test, the liveness check and the output, so they speak of
    // the same process. Zero marks a free slot.
    const uint32_t pid = main->ProtectPids[r];
    if (pid == 0) continue;
    std::printf("  [%3d] pid %-8u %-5s keys", r, pid, IsAlive(static_cast<int32_t>(pid)) ? "live" : "ended");
    // Row r holds the keys of the process in slot r, and zero cells are empty.
    for (int32_t key : main->DependKeyRows[r])
      if (key) std::printf(" %d", key);
    std::printf("\n");
  }
}

void PrintWindows(const MainSegment* main) {
  const int count = Clamp(main->DependWindowCount, DRAVOLIN_WINDOW_ENTRIES);
  std::printf("Dependent windows (count %d, cursor %d)\n", main->DependWindowCount, main->DependWindowCursor);
  for (int i = 0; i < count; ++i) {
    const DependWindowEntry& e = main->DependWindowEntries[i];
    HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(e.Window));
    // IsWindow is asked only for entries in use. The system can reuse handle values, so live means
    // that some window has this handle now, not that it is the one registered.
    const char* state = e.Kind == 0 ? "free" : IsWindow(window) ? "live" : "stale";
    std::printf("  [%3d] kind %d pid %-10u hwnd 0x%08x %s\n", i, e.Kind, e.ProcessId, e.Window, state);
  }
}

int Depend(const Args& a) {
  if (a.size() == 3 && (a[0] == "add" || a[0] == "del")) {
    const uint32_t pid = std::strtoul(a[1].c_str(), nullptr, 0);
    const int32_t key = std::atoi(a[2].c_str());
    return std::printf("result %d\n", a[0] == "add" ? AddDepend(pid, key) : DelDepend(pid, key)), 0;
  }
  if (a.size() == 1 && a[0] == "sweep") return std::printf("protect flag %d\n", Q_SetProtectFlag()), 0;
  if (a.size() == 1 && a[0] == "count") return std::printf("%d\n", Q_GetProtectCount()), 0;
  if (a.size() == 1 && a[0] == "flag") return std::printf("%d\n", Q_GetProtectFlag()), 0;
  return Fail("usage: depend add|del PID KEY | depend sweep|count|flag");
}

int Hwnd(const Args& a) {
  if (a.size() != 2 || (a[0] != "add" && a[0] != "del")) return Fail("usage: hwnd add|del HANDLE");
  void* window = reinterpret_cast<void*>(static_cast<uintptr_t>(std::strtoul(a[1].c_str(), nullptr, 0)));
  if (a[0] == "del") Q_GetShareData();  // DelDependHwnd works only on a view this process holds
  return std::printf("result %d\n", a[0] == "add" ? AddDependHwnd(window) : DelDependHwnd(window)), 0;
}

}  // namespace

// The handlers are local to this file and reach the rest of the tool through this table. They get
// their arguments without the command's name, so for "qmv add 500" a[0] is add.
std::vector<Command> FamilyCommands() {
  return {
      {"list", "NAME OP [TEXT]", "name lists: insert, erase, test, show", List},
      {"policy", "get|set CODE [V]", "document-protection policy values", Policy},
      {"config-path", "[PATH]", "document-protection configuration path", ConfigPath},
      {"qmv", "add|del|flag ARG", "document-protection processes", QmvProcess},
      {"log", "[list|add|del ...]", "the admin log as a table", Log},
      {"depend", "add|del|sweep ...", "protected processes: register, remove, sweep", Depend},
      {"hwnd", "add|del HANDLE", "dependent windows by handle", Hwnd},
  };
}

std::vector<StatusSection> StatusSections() { return {{PrintProtected}, {PrintWindows}}; }

// The calls are made for their side effect and their results are dropped: one each for the main,
// except, document-protection and admin-log sections. The empty names only make the library
// attach, as in List.
void AttachAllSections() {
  Q_GetShareData();
  IsInjectExceptProcess("");
  QMVIsDocumentName("");
  AdminLogRecord* records[DRAVOLIN_ADMINLOG_RECORDS];
  int32_t count = 0;
  GetQAdminLog(records, &count);
}

}  // namespace ctl
