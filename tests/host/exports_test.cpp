// The export layer itself, compiled here as it is into the DLL and bound to
// a simulated process: no exception leaves an export, and after attachment
// no query or table operation allocates.
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "dravolin/dravolin.h"
#include "export_instance.h"
#include "exports/export_list.h"
#include "fixture.h"
#include "platform/last_error.h"

namespace dravolin::testing {
namespace {

struct ExportCall {
  const char* name;
  std::function<std::int64_t()> call;
  std::int64_t failure;  // the export's answer when the section cannot be had
};

char g_out[4096];
std::int32_t g_value;
AdminLogRecord* g_records[DRAVOLIN_ADMINLOG_RECORDS];
std::int32_t g_count;

// Every export, with arguments that make it do its work.
std::vector<ExportCall> AllExports(std::uint32_t pid, WindowHandle window) {
  void* hwnd = reinterpret_cast<void*>(static_cast<std::uintptr_t>(window));
  const std::int32_t values[6] = {1, 2, 3, 4, 5, 6};
  return {
      {"CloseMemMap", [] { return CloseMemMap(); }, 1},
      {"Q_GetShareData", [] { return Q_GetShareData() != nullptr ? 1 : 0; }, 0},
      {"AddDepend", [=] { return AddDepend(pid, 3); }, 1},
      {"DelDepend", [=] { return DelDepend(pid + 1, 3); }, 1},
      {"Q_SetProtectFlag", [] { return Q_SetProtectFlag(); }, 1},
      {"Q_GetProtectCount", [] { return Q_GetProtectCount(); }, 1},
      {"Q_GetProtectFlag", [] { return Q_GetProtectFlag(); }, 1},
      {"Q_SetPiece", [] { return Q_SetPiece(5); }, 1},
      {"Q_GetPiece", [] { return Q_GetPiece(); }, 0},
      {"Q_SetClipBoardOwner", [] { return Q_SetClipBoardOwner("C:\\x.exe"); }, 1},
      {"Q_GetClipBoardOwner", [] { return Q_GetClipBoardOwner(g_out); }, 1},
      {"SetDefaultProtect", [] { return SetDefaultProtect(0); }, 1},
      {"SetDomain", [] { return SetDomain("corp"); }, 1},
      {"GetDomain", [] { return GetDomain(g_out); }, 1},
      {"SetImagePath", [] { return SetImagePath("C:\\i.png"); }, 1},
      {"GetImagePath", [] { return GetImagePath(g_out); }, 1},
      {"IsOwnerProcessMe", [] { return IsOwnerProcessMe("C:\\x.exe"); }, 0},
      {"InsertExceptProcess", [] { return InsertExceptProcess("a.exe"); }, 1},
      {"EarseExceptProcess", [] { return EarseExceptProcess("C:\\b.exe"); }, 1},
      {"IsExceptProcess", [] { return IsExceptProcess("C:\\c.exe"); }, 1},
      {"InsertInjectExceptProcess", [] { return InsertInjectExceptProcess("a.exe"); }, 1},
      {"EarseInjectExceptProcess", [] { return EarseInjectExceptProcess("C:\\b.exe"); }, 1},
      {"IsInjectExceptProcess", [] { return IsInjectExceptProcess("C:\\c.exe"); }, 1},
      {"InsertClipboardExceptProcess", [] { return InsertClipboardExceptProcess("a.exe"); }, 1},
      {"EarseClipboardExceptProcess", [] { return EarseClipboardExceptProcess("C:\\b.exe"); }, 1},
      {"IsClipboardExceptProcess", [] { return IsClipboardExceptProcess("C:\\c.exe"); }, 1},
      {"QMVInsertProtectProcess", [] { return QMVInsertProtectProcess("a.exe"); }, 1},
      {"QMVEarseProtectProcess", [] { return QMVEarseProtectProcess("C:\\b.exe"); }, 1},
      {"QMVIsProtectProcess", [] { return QMVIsProtectProcess("C:\\c.exe"); }, 1},
      {"QMVInsertProtectDocumentName", [] { return QMVInsertProtectDocumentName("a.doc"); }, 1},
      {"QMVEarseProtectDocumentName", [] { return QMVEarseProtectDocumentName("b.doc"); }, 1},
      {"QMVIsDocumentName", [] { return QMVIsDocumentName("c.doc"); }, 1},
      {"QMVSetConfigFilePath", [] { return QMVSetConfigFilePath("C:\\q.ini"); }, 1},
      {"QMVGetConfigFilePath", [] { return QMVGetConfigFilePath(g_out); }, 1},
      {"QMVSetPolicy", [] { return QMVSetPolicy(1000, 0, "text"); }, 1},
      {"QMVGetPolicy", [] { return QMVGetPolicy(1005, &g_value, g_out); }, 1},
      {"AddQMVDepend", [=] { return AddQMVDepend(pid); }, 1},
      {"DelQMVDepend", [=] { return DelQMVDepend(pid + 1); }, 1},
      {"P_GetProtectFlag", [] { return P_GetProtectFlag(1); }, 1},
      {"SetQAdminLog",
       [=] { return SetQAdminLog(static_cast<std::int32_t>(pid), 9, "s", "m", "k", "n", "c", "l", values); }, -1},
      {"DelQAdminLog", [=] { return DelQAdminLog(static_cast<std::int32_t>(pid + 1), 9, "k", "c"); }, -1},
      {"GetQAdminLog", [] { return GetQAdminLog(g_records, &g_count); }, -1},
      {"AddDependHwnd", [=] { return AddDependHwnd(hwnd); }, 1},
      {"DelDependHwnd", [=] { return DelDependHwnd(hwnd); }, 0},  // no view: removes nothing
      {"Q_SetProtect", [] { return (Q_SetProtect(1005, 3), 0); }, 0},
      {"Q_GetProtect", [] { return Q_GetProtect(1005); }, 0},
  };
}

class ExportsTest : public SimTest {
 protected:
  // Advances time so that the throttled queries evaluate at each call.
  void NextSecond() { kernel.tick += 1001; }
};

TEST_F(ExportsTest, TableCoversEveryExport) {
  const std::vector<ExportCall> calls = AllExports(1, 2);
  std::set<std::string> names;
  for (const ExportCall& e : calls) names.insert(e.name);
  EXPECT_EQ(names.size(), calls.size()) << "an export twice";
  EXPECT_EQ(names, std::set<std::string>(std::begin(kDravolinExportNames), std::end(kDravolinExportNames)));
}

// The one list of exports and the .def file name the same exports, in the
// same order.
TEST_F(ExportsTest, TheExportListIsTheDefFile) {
  std::ifstream def(DRAVOLIN_DEF_FILE);
  ASSERT_TRUE(def) << DRAVOLIN_DEF_FILE;
  std::vector<std::string> exported;
  std::string line;
  bool in_exports = false;
  while (std::getline(def, line)) {
    std::istringstream words(line);
    std::string word;
    if (!(words >> word)) continue;
    if (word == "EXPORTS") {
      in_exports = true;
    } else if (in_exports) {
      exported.push_back(word);
    }
  }
  EXPECT_EQ(exported, std::vector<std::string>(std::begin(kDravolinExportNames), std::end(kDravolinExportNames)));
}

// No exception leaves an export: a system call that throws (as a failed
// allocation inside the system surfaces in C++) gives the export's own
// failure value, in a process attaching for the first time.
TEST_F(ExportsTest, AnythingThrownBecomesTheExportsFailureValue) {
  for (const ExportCall& e : AllExports(4242, 0x10)) {
    Process& p = Spawn();
    const BoundInstance bound(p.state);
    NextSecond();
    std::strcpy(g_out, "untouched");
    kernel.throw_from_calls = true;
    std::int64_t result = -999;
    EXPECT_NO_THROW(result = e.call()) << e.name;
    kernel.throw_from_calls = false;
    EXPECT_EQ(result, e.failure) << e.name;
    EXPECT_STREQ(g_out, "untouched") << e.name;
  }
}

// In an attached process, a throw inside an operation (here the writer
// lock's wait, or a liveness probe) changes nothing and answers failure.
TEST_F(ExportsTest, ThrowInsideAnOperationChangesNothing) {
  Process& p = Spawn();
  const BoundInstance bound(p.state);
  const std::uint32_t pid = kernel.StartProcess();
  for (const ExportCall& e : AllExports(pid, kernel.AddWindow(pid))) e.call();  // attach everything
  const std::vector<std::uint8_t> before(Section(DRAVOLIN_MAIN_SECTION_NAME),
                                         Section(DRAVOLIN_MAIN_SECTION_NAME) + DRAVOLIN_MAIN_SECTION_SIZE);
  kernel.throw_from_calls = true;
  EXPECT_EQ(SetDomain("changed"), DRAVOLIN_FAILED);
  EXPECT_EQ(AddDepend(pid + 8, 1), DRAVOLIN_FAILED);
  EXPECT_EQ(InsertExceptProcess("new.exe"), DRAVOLIN_FAILED);
  EXPECT_EQ(Q_SetProtectFlag(), 1);
  kernel.throw_from_calls = false;
  EXPECT_EQ(std::memcmp(before.data(), Section(DRAVOLIN_MAIN_SECTION_NAME), before.size()), 0);
}

// An allocation that fails where the library allocates (the window
// snapshot, the manager's path strings) is caught as well.
TEST_F(ExportsTest, FailedAllocationsInsideTheLibraryAreCaught) {
  Process& p = Spawn();
  const BoundInstance bound(p.state);
  const std::uint32_t pid = kernel.StartProcess();
  kernel.AddWindow(pid);
  ASSERT_EQ(SetDefaultProtect(1), DRAVOLIN_OK);
  ASSERT_EQ(DelDepend(pid, 1), DRAVOLIN_OK);  // the writer lock exists now: only the snapshot allocates
  kernel.refused_keys.insert("HKLM\\software\\halvex\\vantaline");  // 1012 goes to the manager path
  kernel.files.insert("c:\\program files\\dravolin\\norvikmng.exe");
  std::int32_t added = -1;
  std::int32_t persisted = -1;
  {
    const FailAllocations failing;  // gtest itself allocates: nothing is checked inside
    added = AddDepend(pid, 1);
    Q_SetProtect(1012, 5);
    persisted = Q_GetProtect(1012);
  }
  EXPECT_EQ(added, DRAVOLIN_OK) << "registered, without its window";
  EXPECT_EQ(persisted, 0);
  EXPECT_EQ(Q_GetProtectCount(), 1);
  EXPECT_EQ(p.state.AttachForCaller<MainSegment>()->DependWindowCount, 0);
}

// A hook runs between a host's system call and the host's own read of its
// last error: every export leaves it as it found it, on its first call (the
// create-or-open of the attachment answers 183 or 2) and in steady state,
// with an ended process registered (its failed open answers 87).
TEST_F(ExportsTest, EveryExportKeepsTheCallersLastError) {
  Process& creator = Spawn();  // the sections exist: the first calls below open them
  {
    const BoundInstance bound(creator.state);
    for (const ExportCall& e : AllExports(1, 2)) e.call();
  }
  Process& p = Spawn();
  const BoundInstance bound(p.state);
  const std::uint32_t ended = kernel.StartProcess();
  kernel.EndProcess(ended);
  const std::uint32_t live = kernel.StartProcess();
  const WindowHandle window = kernel.AddWindow(live);
  for (int pass = 0; pass < 2; ++pass) {
    for (const ExportCall& e : AllExports(live, window)) {
      if (pass == 0 && std::strcmp(e.name, "Q_GetShareData") == 0) {
        AddDepend(ended, 1);  // a gone process for the sweeps to find
        AddQMVDepend(ended);
      }
      NextSecond();
      constexpr std::uint32_t kMarker = 0xC0DE5EED;
      SetThreadLastError(kMarker);
      e.call();
      EXPECT_EQ(ThreadLastError(), kMarker) << e.name << (pass == 0 ? " (first call)" : " (steady state)");
    }
  }
}

// Writers make their calls about processes, windows and the locale before
// they take a writer lock: another process's writer waits only for table
// writes. The one call made under it is the probe that confirms an id found
// gone before its slot or record is freed.
TEST_F(ExportsTest, NoSystemCallButAConfirmingProbeUnderAWriterLock) {
  kernel.code_page = 932;  // the lowering tables have rows to build too
  Process& p = Spawn();
  const BoundInstance bound(p.state);
  const std::uint32_t ended = kernel.StartProcess();
  kernel.EndProcess(ended);
  const std::uint32_t live = kernel.StartProcess();
  for (int i = 0; i < 3; ++i) kernel.DestroyWindow(kernel.AddWindow(live));
  ASSERT_EQ(SetDefaultProtect(1), DRAVOLIN_OK);
  for (int pass = 0; pass < 2; ++pass) {
    const WindowHandle window = kernel.AddWindow(live);
    AddDependHwnd(reinterpret_cast<void*>(static_cast<std::uintptr_t>(kernel.AddWindow(live))));
    kernel.DestroyWindow(window - 2);  // a stale entry for the next addition to reuse
    AddDepend(ended, 1);
    AddQMVDepend(ended);
    SetQAdminLog(static_cast<std::int32_t>(ended), 1, "s", "m", "k", "n", "c", "l", nullptr);
    InsertExceptProcess(
        "\x82\xa0"
        "dbcs.exe");
    for (const ExportCall& e : AllExports(live, window)) {
      NextSecond();
      e.call();
    }
  }
  EXPECT_EQ(kernel.calls_under_lock, 0);
  EXPECT_GT(kernel.confirmations_under_lock, 0) << "the admin log's ended id is confirmed under its lock";
}

// After attachment, the query and table paths allocate nothing, on empty
// and on full tables.
TEST_F(ExportsTest, NoAllocationAfterAttachment) {
  Process& p = Spawn();
  const BoundInstance bound(p.state);
  ASSERT_EQ(SetDefaultProtect(0), DRAVOLIN_OK);  // the window snapshot may allocate; it is not measured here
  std::vector<std::uint32_t> pids;
  for (int i = 0; i < DRAVOLIN_PID_SLOTS; ++i) pids.push_back(kernel.StartProcess());
  const WindowHandle window = kernel.AddWindow(pids[0]);
  auto exports = AllExports(pids[0], window);
  // Long names too: they are matched whole, window by window.
  const std::string long_name = "C:\\" + std::string(9000, 'x') + "\\App.exe";
  for (int pass = 0; pass < 3; ++pass) {
    if (pass == 1) {  // full tables
      for (int i = 0; i < 255; ++i) {
        const std::string n = "entry" + std::to_string(i) + "#";
        InsertExceptProcess(n.c_str());
        InsertInjectExceptProcess(n.c_str());
        InsertClipboardExceptProcess(n.c_str());
        QMVInsertProtectProcess(n.c_str());
        QMVInsertProtectDocumentName(n.c_str());
        AddDepend(pids[static_cast<std::size_t>(i)], i + 1);
        AddQMVDepend(pids[static_cast<std::size_t>(i)]);
      }
      for (int i = 0; i < DRAVOLIN_ADMINLOG_RECORDS; ++i)
        SetQAdminLog(static_cast<std::int32_t>(pids[0]), i, "s", "m", "k", "n", "c", "l", nullptr);
      for (int i = 0; i < DRAVOLIN_WINDOW_ENTRIES; ++i)
        AddDependHwnd(reinterpret_cast<void*>(static_cast<std::uintptr_t>(kernel.AddWindow(pids[0]))));
    }
    for (const ExportCall& e : exports) e.call();  // warm: attach, locks, tables
    NextSecond();
    const CountAllocations counting;
    for (const ExportCall& e : exports) {
      NextSecond();
      e.call();
    }
    IsExceptProcess(long_name.c_str());
    QMVIsDocumentName(long_name.c_str());
    EarseInjectExceptProcess(long_name.c_str());
    EXPECT_EQ(counting.count(), 0) << "pass " << pass;
  }
}

}  // namespace
}  // namespace dravolin::testing
