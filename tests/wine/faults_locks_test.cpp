// The real DLL when writers cannot have their locks: a holder that hangs,
// and writers killed inside their locks.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "api.h"
#include "sections/integrity.h"
#include "test_window.h"

namespace wine_test {
namespace {

using Bytes = std::vector<unsigned char>;

// Every byte of the four sections, through views of the test's own.
Bytes Snapshot(const Views& v) { return v.Snapshot(); }

// Tables that hold something for each writer to work on: a registration of
// an ended process, a list entry, a window, a log record of an ended process.
void Populate(Api& api, Views& v) {
  v.ZeroAll();
  v.main->DefaultProtect = 0;
  v.main->ProtectPids[0] = 0x40000001;  // no such process: a sweep would free it
  v.main->DependKeyRows[0][0] = 1;
  v.main->ProtectCount = 1;  // as the counting readers will store it again
  v.qmv->QmvPids[0] = 0x40000001;
  std::strcpy(v.qmv->QmvDocumentNames[0].Text, "doc.docx");
  std::strcpy(v.except->InjectExcept.Names[0].Text, "inject.exe");
  v.except->InjectExcept.Count = v.except->InjectExcept.Next = 1;
  v.log->AdminLogRecords[3].LogPid = 0x40000001;
  v.main->DependWindowCount = 1;
  v.main->DependWindowEntries[0].Kind = 2;
  v.main->DependWindowEntries[0].Window = 0x7777;
  (void)api;
}

struct LockedCall {
  const char* name;
  std::function<int64_t()> call;
  int64_t expected;  // its answer when the lock cannot be had
};

TEST(HungHolder, EveryWriterFailsWithinItsWaitAndChangesNothingWhileReadersAnswer) {
  Api api;
  api.AttachAll();
  Views v;
  ASSERT_TRUE(v.ok());
  Populate(api, v);
  Event held(EventName("locks.held"));
  Child holder("attach hold-locks " + EventName("locks.held"));
  ASSERT_TRUE(held.WaitFor());
  // This process's first window call connects it to the desktop, which may
  // take a while on a loaded machine; that is not a writer's wait.
  IsWindow(GetDesktopWindow());
  const Bytes before = Snapshot(v);
  void* window = reinterpret_cast<void*>(0x7777);
  const int32_t values[6] = {};
  const auto self = static_cast<int32_t>(GetCurrentProcessId());
  const std::vector<LockedCall> writers = {
      {"AddDepend", [&] { return api.AddDepend(0x40000002, 4); }, 1},
      {"DelDepend", [&] { return api.DelDepend(0x40000001, 0); }, 1},
      {"Q_SetProtectFlag", [&] { return api.Q_SetProtectFlag(); }, 1},
      {"AddDependHwnd", [&] { return api.AddDependHwnd(NewTestWindow(false)); }, 1},
      {"DelDependHwnd", [&] { return api.DelDependHwnd(window); }, 0},
      {"Q_SetClipBoardOwner", [&] { return api.Q_SetClipBoardOwner("c"); }, 1},
      {"SetDomain", [&] { return api.SetDomain("d"); }, 1},
      {"SetImagePath", [&] { return api.SetImagePath("i"); }, 1},
      {"InsertExceptProcess", [&] { return api.InsertExceptProcess("x.exe"); }, 1},
      {"EarseExceptProcess", [&] { return api.EarseExceptProcess("x.exe"); }, 1},
      {"InsertInjectExceptProcess", [&] { return api.InsertInjectExceptProcess("x.exe"); }, 1},
      {"EarseInjectExceptProcess", [&] { return api.EarseInjectExceptProcess("inject.exe"); }, 1},
      {"InsertClipboardExceptProcess", [&] { return api.InsertClipboardExceptProcess("x.exe"); }, 1},
      {"EarseClipboardExceptProcess", [&] { return api.EarseClipboardExceptProcess("x.exe"); }, 1},
      {"QMVInsertProtectProcess", [&] { return api.QMVInsertProtectProcess("x.exe"); }, 1},
      {"QMVEarseProtectProcess", [&] { return api.QMVEarseProtectProcess("x.exe"); }, 1},
      {"QMVInsertProtectDocumentName", [&] { return api.QMVInsertProtectDocumentName("x.doc"); }, 1},
      {"QMVEarseProtectDocumentName", [&] { return api.QMVEarseProtectDocumentName("doc.docx"); }, 1},
      {"QMVSetConfigFilePath", [&] { return api.QMVSetConfigFilePath("p"); }, 1},
      {"QMVSetPolicy(1000)", [&] { return api.QMVSetPolicy(1000, 0, "t"); }, 1},
      {"QMVSetPolicy(1002)", [&] { return api.QMVSetPolicy(1002, 0, "t"); }, 1},
      {"AddQMVDepend", [&] { return api.AddQMVDepend(0x40000002); }, 1},
      {"DelQMVDepend", [&] { return api.DelQMVDepend(0x40000001); }, 1},
      {"P_GetProtectFlag(1)", [&] { return api.P_GetProtectFlag(1); }, 1},
      {"SetQAdminLog", [&] { return api.SetQAdminLog(self, 1, "s", "m", "k", "n", "c", "l", values); }, -1},
      {"DelQAdminLog", [&] { return api.DelQAdminLog(0x40000001, 0, nullptr, nullptr); }, -1},
      {"Q_SetProtect(1003)", [&] { return (api.Q_SetProtect(1003, 0), 0); }, 0},
      {"Q_SetProtect(1011)", [&] { return (api.Q_SetProtect(1011, 1), 0); }, 0},
      {"GetQAdminLog (lists without freeing)",
       [&] {
         AdminLogRecord* records[50];
         int32_t count = -1;
         const int32_t r = api.GetQAdminLog(records, &count);
         return r == 0 && count == 0 ? 0 : 99;
       },
       0},
  };
  // Every writer waits at once, each on a thread of its own.
  struct Outcome {
    int64_t result = -999;
    double seconds = 0;
  };
  std::vector<Outcome> outcomes(writers.size());
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < writers.size(); ++i)
    threads.emplace_back([&, i] {
      const auto start = std::chrono::steady_clock::now();
      outcomes[i].result = writers[i].call();
      outcomes[i].seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    });
  // Readers answer at once meanwhile.
  char text[4096];
  int32_t value = 0;
  const auto readers_start = std::chrono::steady_clock::now();
  EXPECT_EQ(api.Q_GetPiece(), 0);
  EXPECT_EQ(api.GetDomain(text), DRAVOLIN_OK);
  EXPECT_EQ(api.GetImagePath(text), DRAVOLIN_OK);
  EXPECT_EQ(api.Q_GetClipBoardOwner(text), DRAVOLIN_OK);
  EXPECT_EQ(api.QMVGetConfigFilePath(text), DRAVOLIN_OK);
  EXPECT_EQ(api.QMVGetPolicy(1005, &value, text), DRAVOLIN_OK);
  EXPECT_EQ(api.IsInjectExceptProcess("C:\\inject.exe"), DRAVOLIN_LISTED);
  EXPECT_EQ(api.QMVIsDocumentName("D:\\doc.docx"), DRAVOLIN_LISTED);
  EXPECT_EQ(api.Q_GetProtectCount(), 1);
  EXPECT_EQ(api.P_GetProtectFlag(0), 1);
  EXPECT_EQ(api.Q_GetProtect(1005), 0);
  EXPECT_EQ(api.IsOwnerProcessMe("x"), DRAVOLIN_OWNER_NOT_FOUND);
  const double readers = std::chrono::duration<double>(std::chrono::steady_clock::now() - readers_start).count();
  for (std::thread& t : threads) t.join();
  for (std::size_t i = 0; i < writers.size(); ++i) {
    EXPECT_EQ(outcomes[i].result, writers[i].expected) << writers[i].name;
    EXPECT_LT(outcomes[i].seconds, 3.5) << writers[i].name << ": bounded by the 2 s wait";
  }
  EXPECT_LT(readers, 0.5) << "readers never wait";
  const Bytes after = Snapshot(v);
  const auto differs = std::mismatch(before.begin(), before.end(), after.begin());
  EXPECT_TRUE(differs.first == before.end())
      << "no byte of any section changed; the first at " << (differs.first - before.begin());
  std::printf("hung holder: %zu writers failed within %.1f s at most, 12 readers answered in %.3f s\n", writers.size(),
              std::max_element(outcomes.begin(), outcomes.end(),
                               [](const Outcome& a, const Outcome& b) { return a.seconds < b.seconds; })
                  ->seconds,
              readers);
}

// Writers killed at random moments.

constexpr const char* kLockNames[] = {DRAVOLIN_MAIN_WRITER_LOCK_NAME, DRAVOLIN_EXCEPT_WRITER_LOCK_NAME,
                                      DRAVOLIN_QMV_WRITER_LOCK_NAME, DRAVOLIN_ADMINLOG_WRITER_LOCK_NAME};

int BrokenInvariants(Views& v, bool mend) {
  if (mend)
    return dravolin::MendSection(*v.main) + dravolin::MendSection(*v.except) + dravolin::MendSection(*v.qmv) +
           dravolin::MendSection(*v.log);
  return dravolin::InspectSection(*v.main) + dravolin::InspectSection(*v.except) + dravolin::InspectSection(*v.qmv) +
         dravolin::InspectSection(*v.log);
}

TEST(Killed, WritersKilledInsideTheirLocksLeaveNoBrokenInvariant) {
  Api api;
  api.AttachAll();
  Views v;
  ASSERT_TRUE(v.ok());
  v.ZeroAll();
  // The locks stay open here across every kill: a mutex whose last handle
  // died with its holder would be gone, and a new one never abandoned.
  std::vector<dravolin::win32::UniqueHandle> locks;
  for (const char* name : kLockNames) locks.emplace_back(CreateMutexA(nullptr, FALSE, name));
  std::mt19937 random(20261224);
  const int kills = 120;
  int probed = 0;
  int inside = 0;
  for (int k = 0; k < kills; ++k) {
    // The kill falls a random moment after the writer says it is attached,
    // however long a loaded machine takes to start it.
    const std::string ready_name = EventName("writer-ready");
    Event ready(ready_name);
    Child writer("attach signal " + ready_name + " write-loop",
                 k % 4 == 3 && OtherBitnessBuilt() ? Bits::kOther : Bits::kSame);
    ASSERT_TRUE(writer.started());
    ASSERT_TRUE(ready.WaitFor()) << "writer " << k << " never attached";
    Sleep(5 + random() % 40);
    TerminateProcess(writer.handle(), 9);
    WaitForSingleObject(writer.handle(), 5000);
    if (k % 2 == 1) continue;  // left to the next writer, which takes the lock over and mends
    // Otherwise this test is the next writer: a lock it gets abandoned was
    // held at the kill. It mends as the library's writers do.
    ++probed;
    for (const dravolin::win32::UniqueHandle& lock : locks) {
      const DWORD wait = WaitForSingleObject(lock.get(), 5000);
      if (wait == WAIT_ABANDONED) {
        ++inside;
        BrokenInvariants(v, true);
      }
      if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED) ReleaseMutex(lock.get());
    }
  }
  // The library's own writers take over what the last kill left.
  api.SetDomain("after");
  api.InsertInjectExceptProcess("after.exe");
  api.QMVSetConfigFilePath("after");
  api.DelQAdminLog(1, 0, nullptr, nullptr);
  const int broken = BrokenInvariants(v, false);
  std::printf("killed writers: %d kills, %d probed, %d of those inside a lock, %d broken invariants after\n", kills,
              probed, inside, broken);
  EXPECT_GE(inside, 1) << "no kill landed inside a lock: the test proves nothing";
  EXPECT_EQ(broken, 0);
}

}  // namespace
}  // namespace wine_test
