// The real DLL under faults: hung lock holders, writers killed inside their
// locks, hostile bytes in every section, arguments at the edge of memory,
// a view released under another thread, and an address space run dry.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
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

// ---- Writers killed at random moments ----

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

// ---- Hostile bytes in every section ----

void CallEveryExport(Api& api) {
  // Buffers of exactly the documented size, on the heap, where a write past
  // them is likely to land on something another check sees.
  std::vector<char> clip(2000), domain(260), image(4096), config(2048), policy(512);
  int32_t value = 0;
  AdminLogRecord* records[50];
  int32_t count = 0;
  const int32_t values[6] = {1, 2, 3, 4, 5, 6};
  api.Q_GetShareData();
  api.Q_SetPiece(1);
  api.Q_GetPiece();
  api.SetDefaultProtect(1);
  api.Q_SetClipBoardOwner("clip");
  api.Q_GetClipBoardOwner(clip.data());
  api.SetDomain("dom");
  api.GetDomain(domain.data());
  api.SetImagePath("img");
  api.GetImagePath(image.data());
  api.IsOwnerProcessMe("C:\\owner.exe");
  api.Q_SetProtect(1011, 1);
  api.Q_SetProtect(1011, 0);
  api.Q_SetProtect(1009, 5);
  api.Q_GetProtect(1009);
  for (auto insert : {api.InsertExceptProcess, api.InsertInjectExceptProcess, api.InsertClipboardExceptProcess,
                      api.QMVInsertProtectProcess, api.QMVInsertProtectDocumentName})
    insert("hostile.exe");
  for (auto test : {api.IsExceptProcess, api.IsInjectExceptProcess, api.IsClipboardExceptProcess,
                    api.QMVIsProtectProcess, api.QMVIsDocumentName})
    test("C:\\hostile.exe");
  for (auto erase : {api.EarseExceptProcess, api.EarseInjectExceptProcess, api.EarseClipboardExceptProcess,
                     api.QMVEarseProtectProcess, api.QMVEarseProtectDocumentName})
    erase("C:\\hostile.exe");
  api.QMVSetConfigFilePath("cfg");
  api.QMVGetConfigFilePath(config.data());
  api.QMVSetPolicy(1000, 0, "p");
  api.QMVGetPolicy(1000, &value, policy.data());
  api.QMVGetPolicy(1002, &value, policy.data());
  api.QMVGetPolicy(1010, &value, policy.data());
  api.AddQMVDepend(GetCurrentProcessId());
  api.DelQMVDepend(0x41414141);
  api.P_GetProtectFlag(1);
  api.SetQAdminLog(static_cast<int32_t>(GetCurrentProcessId()), 2, "s", "m", "k", "n", "c", "l", values);
  api.DelQAdminLog(0, 2, "k", "c");
  api.GetQAdminLog(records, &count);
  for (int i = 0; i < count && i < 50; ++i) {
    char key[260];
    DRAVOLIN_COPY_FIELD(key, records[i], LogKeyName);
  }
  api.AddDepend(GetCurrentProcessId(), 3);
  api.DelDepend(0x41414141, 0);
  api.Q_SetProtectFlag();
  api.Q_GetProtectCount();
  api.Q_GetProtectFlag();
  api.AddDependHwnd(reinterpret_cast<void*>(0x41414141));
  api.DelDependHwnd(reinterpret_cast<void*>(0x41414141));
  EXPECT_LT(std::strlen(domain.data()), 260U);
  EXPECT_LT(std::strlen(config.data()), 2048U);
  EXPECT_LE(count, 50);
  EXPECT_GE(count, 0);
}

TEST(Hostile, EveryExportStaysInsideItsFieldsWhateverTheSectionsHold) {
  Api api;
  api.AttachAll();
  Views v;
  ASSERT_TRUE(v.ok());
  struct Pattern {
    const char* name;
    std::function<void(unsigned char*, std::size_t)> fill;
    int32_t count;  // written over every count and cursor
  };
  std::mt19937 random(7);
  const std::vector<Pattern> patterns = {
      {"zeros", [](unsigned char* p, std::size_t n) { std::memset(p, 0x00, n); }, 0},
      {"ones", [](unsigned char* p, std::size_t n) { std::memset(p, 0xFF, n); }, -1},
      {"huge counts", [](unsigned char* p, std::size_t n) { std::memset(p, 'A', n); }, 0x7FFFFFFF},
      {"negative cursors", [](unsigned char* p, std::size_t n) { std::memset(p, 0x80, n); }, INT32_MIN},
      {"random 1",
       [&](unsigned char* p, std::size_t n) {
         for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<unsigned char>(random());
       },
       300},
      {"random 2",
       [&](unsigned char* p, std::size_t n) {
         for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<unsigned char>(random() % 3 ? random() : 0);
       },
       254},
      {"random 3",
       [&](unsigned char* p, std::size_t n) {
         for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<unsigned char>(random() & 0x7F);
       },
       100},
  };
  int rounds = 0;
  for (const Pattern& p : patterns) {
    p.fill(reinterpret_cast<unsigned char*>(v.main.get()), sizeof(MainSegment));
    p.fill(reinterpret_cast<unsigned char*>(v.except.get()), sizeof(ExceptSegment));
    p.fill(reinterpret_cast<unsigned char*>(v.qmv.get()), sizeof(QmvSegment));
    p.fill(reinterpret_cast<unsigned char*>(v.log.get()), sizeof(AdminLogSegment));
    for (int32_t* field :
         {&v.main->ExceptNext, &v.main->ExceptCount, &v.main->OwnerCount, &v.main->ProtectCount,
          &v.main->DependWindowCount, &v.main->DependWindowCursor, &v.except->InjectExcept.Next,
          &v.except->InjectExcept.Count, &v.except->ClipboardExcept.Next, &v.except->ClipboardExcept.Count})
      *field = p.count;
    CallEveryExport(api);
    ++rounds;
  }
  std::printf("hostile sections: %d patterns, all %d exports each, no fault\n", rounds, kDravolinExportCount);
}

// ---- Arguments at the edge of memory ----

// Two pages: the first readable and writable, the second not accessible.
class GuardedPage {
 public:
  GuardedPage() : base_(static_cast<char*>(VirtualAlloc(nullptr, 2 * kPage, MEM_RESERVE, PAGE_NOACCESS))) {
    VirtualAlloc(base_, kPage, MEM_COMMIT, PAGE_READWRITE);
  }
  ~GuardedPage() { VirtualFree(base_, 0, MEM_RELEASE); }
  // size bytes whose last one is the last byte before the guard page.
  char* Tail(std::size_t size) { return base_ + kPage - size; }
  // A text that ends with its terminator at the last byte before the guard.
  const char* TextAtEdge(const std::string& text) {
    char* p = Tail(text.size() + 1);
    std::memcpy(p, text.c_str(), text.size() + 1);
    return p;
  }

 private:
  static constexpr std::size_t kPage = 65536;
  char* base_;
};

TEST(EdgeOfMemory, NullsLongTextsAndBuffersAtAGuardPageGetTheirDocumentedResults) {
  Api api;
  api.AttachAll();
  Views v;
  ASSERT_TRUE(v.ok());
  v.ZeroAll();
  GuardedPage page;
  const std::string huge(65536 - 16, 'h');
  int cases = 0;
  auto check = [&](const char* what, int64_t result, int64_t expected) {
    ++cases;
    EXPECT_EQ(result, expected) << what;
  };
  // Getters fill a buffer of exactly their field's size, ending at the guard.
  for (auto [name, getter, size] :
       {std::make_tuple("Q_GetClipBoardOwner", api.Q_GetClipBoardOwner, 2000),
        std::make_tuple("GetDomain", api.GetDomain, 260), std::make_tuple("GetImagePath", api.GetImagePath, 4096),
        std::make_tuple("QMVGetConfigFilePath", api.QMVGetConfigFilePath, 2048)}) {
    std::memset(v.main->ClipboardOwner, 'c', sizeof v.main->ClipboardOwner);  // unterminated
    std::memset(v.main->Domain, 'd', sizeof v.main->Domain);
    std::memset(v.main->ImagePath, 'i', sizeof v.main->ImagePath);
    std::memset(v.qmv->QmvConfigPath, 'q', sizeof v.qmv->QmvConfigPath);
    char* out = page.Tail(static_cast<std::size_t>(size));
    check(name, getter(out), 0);
    check(name, std::strlen(out) == static_cast<std::size_t>(size - 1), 1);
    check(name, getter(nullptr), 1);
  }
  std::memset(v.qmv->Policy.Policy1000, 'p', 512);
  int32_t value = 0;
  check("QMVGetPolicy(1000) at the edge", api.QMVGetPolicy(1000, &value, page.Tail(512)), 0);
  check("QMVGetPolicy(1002) at the edge", api.QMVGetPolicy(1002, &value, page.Tail(260)), 0);
  check("QMVGetPolicy null text", api.QMVGetPolicy(1000, &value, nullptr), 1);
  check("QMVGetPolicy null value", api.QMVGetPolicy(1005, nullptr, page.Tail(512)), 1);
  check("QMVGetPolicy value at the edge", api.QMVGetPolicy(1005, reinterpret_cast<int32_t*>(page.Tail(4)), nullptr), 0);
  // Setters: null and 64 KB texts are refused; texts ending at the guard are read no further.
  for (auto [name, setter] :
       {std::make_pair("Q_SetClipBoardOwner", api.Q_SetClipBoardOwner), std::make_pair("SetDomain", api.SetDomain),
        std::make_pair("SetImagePath", api.SetImagePath),
        std::make_pair("QMVSetConfigFilePath", api.QMVSetConfigFilePath)}) {
    check(name, setter(nullptr), 1);
    check(name, setter(page.TextAtEdge(huge)), 1);
    check(name, setter(page.TextAtEdge("edge")), 0);
  }
  check("QMVSetPolicy null", api.QMVSetPolicy(1000, 0, nullptr), 1);
  check("QMVSetPolicy 64 KB", api.QMVSetPolicy(1000, 0, page.TextAtEdge(huge)), -100);
  check("QMVSetPolicy 1002 64 KB", api.QMVSetPolicy(1002, 0, page.TextAtEdge(huge)), -101);
  check("IsOwnerProcessMe null", api.IsOwnerProcessMe(nullptr), 0);
  check("IsOwnerProcessMe at the edge", api.IsOwnerProcessMe(page.TextAtEdge(huge)), 0);
  // Lists: a null name is the empty text; a 64 KB name is refused by an
  // insert and matched whole by a test, up to its very end.
  const std::vector<std::array<decltype(api.IsExceptProcess), 3>> lists = {
      {api.InsertExceptProcess, api.EarseExceptProcess, api.IsExceptProcess},
      {api.InsertInjectExceptProcess, api.EarseInjectExceptProcess, api.IsInjectExceptProcess},
      {api.InsertClipboardExceptProcess, api.EarseClipboardExceptProcess, api.IsClipboardExceptProcess},
      {api.QMVInsertProtectProcess, api.QMVEarseProtectProcess, api.QMVIsProtectProcess},
      {api.QMVInsertProtectDocumentName, api.QMVEarseProtectDocumentName, api.QMVIsDocumentName}};
  for (const auto& l : lists) {
    check("insert null", l[0](nullptr), 0);
    check("test null", l[2](nullptr), 1);
    check("erase null", l[1](nullptr), 0);
    check("insert 64 KB", l[0](page.TextAtEdge(huge)), 1);
    check("insert", l[0]("tail.exe"), 0);
    check("test 64 KB ending in an entry", l[2](page.TextAtEdge(huge + "TAIL.EXE")), 0);
    check("erase 64 KB ending in an entry", l[1](page.TextAtEdge(huge + "tail.exe")), 0);
    check("test after the erase", l[2]("tail.exe"), 1);
  }
  // The admin log: null texts are empty, a long free text is cut, a long key refused.
  const auto self = static_cast<int32_t>(GetCurrentProcessId());
  check("SetQAdminLog nulls", api.SetQAdminLog(self, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
        0);
  check("SetQAdminLog long text", api.SetQAdminLog(self, 2, "s", "m", "k", "n", "c", page.TextAtEdge(huge), nullptr),
        0);
  check("SetQAdminLog long key", api.SetQAdminLog(self, 3, "s", "m", page.TextAtEdge(huge), "n", "c", "l", nullptr),
        -1);
  check("SetQAdminLog values at the edge",
        api.SetQAdminLog(self, 4, "s", "m", "k", "n", "c", "l", reinterpret_cast<const int32_t*>(page.Tail(24))), 0);
  check("DelQAdminLog nulls", api.DelQAdminLog(self, 4, nullptr, nullptr), 0);
  AdminLogRecord** records = reinterpret_cast<AdminLogRecord**>(page.Tail(50 * sizeof(AdminLogRecord*)));
  int32_t* count = reinterpret_cast<int32_t*>(page.Tail(4)) - 64;
  check("GetQAdminLog at the edge", api.GetQAdminLog(records, count), 0);
  check("GetQAdminLog null records", api.GetQAdminLog(nullptr, count), -1);
  check("GetQAdminLog null count", api.GetQAdminLog(records, nullptr), -1);
  check("AddDependHwnd null", api.AddDependHwnd(nullptr), 100);
  check("DelDependHwnd null", api.DelDependHwnd(nullptr), 100);
  std::printf("edge of memory: %d cases, no access violation\n", cases);
}

// ---- A view released under another thread ----

TEST(CloseMemMapRace, NoThreadTouchesAReleasedViewAndTheLastOneOutReleasesIt) {
  for (int run = 0; run < 3; ++run) {
    Child child("close-race 2500");
    EXPECT_EQ(child.Wait(60000), 0) << "run " << run << ": a fault, or the view not released";
  }
}

// ---- An address space run dry ----

TEST(StarvedAddressSpace, ListExportsGivenA64MegabyteNameAnswerAndTheProcessSurvives) {
  // Only a 32-bit process can run its address space dry in a test's time.
  if (kBits == 64 && !OtherBitnessBuilt()) GTEST_SKIP() << "no 32-bit build beside this one";
  Child child("starved-lists", kBits == 32 ? Bits::kSame : Bits::kOther);
  EXPECT_EQ(child.Wait(120000), 0);
}

}  // namespace
}  // namespace wine_test
