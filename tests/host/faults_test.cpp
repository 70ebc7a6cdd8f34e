// The library under faults that Wine cannot show: refused opens, locks held
// or abandoned by other processes, calls in flight while the view closes.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "adminlog/admin_log.h"
#include "document/qmv_processes.h"
#include "document/qmv_settings.h"
#include "fixture.h"
#include "flag_queries.h"
#include "lists/name_lists.h"
#include "manager/options.h"
#include "protect/protected_processes.h"
#include "protect/scalar_settings.h"
#include "sections/integrity.h"
#include "sections/section_writer.h"
#include "windows/windows_by_handle.h"

namespace dravolin::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

class FaultsTest : public OneProcessTest {
 protected:
  Bytes Snapshot(const char* name, std::uint32_t size) { return Bytes(Section(name), Section(name) + size); }
  Bytes Main() { return Snapshot(DRAVOLIN_MAIN_SECTION_NAME, DRAVOLIN_MAIN_SECTION_SIZE); }
  Bytes Qmv() { return Snapshot(DRAVOLIN_QMV_SECTION_NAME, DRAVOLIN_QMV_SECTION_SIZE); }
};

TEST_F(FaultsTest, ResetIsAllOrNothing) {
  for (const char* held : {DRAVOLIN_QMV_WRITER_LOCK_NAME, DRAVOLIN_MAIN_WRITER_LOCK_NAME}) {
    SetPiece(p.state, 7);
    SetQmvPolicy(p.state, 1005, 9, nullptr);
    const Bytes main = Main();
    const Bytes qmv = Qmv();
    kernel.HoldMutexElsewhere(held);
    SetProtectOption(p.state, 1003, 0);
    EXPECT_EQ(Main(), main) << held;
    EXPECT_EQ(Qmv(), qmv) << held;
    kernel.EndProcess(kernel.StartProcess() - 4);  // the holder ends; its lock is abandoned
  }
  SetProtectOption(p.state, 1003, 0);
  EXPECT_EQ(GetPiece(p.state), 0) << "with both locks free the reset happens";
}

TEST_F(FaultsTest, ResetWithoutADocumentProtectionSectionResetsTheMainOne) {
  kernel.CreateForeignObject(DRAVOLIN_QMV_SECTION_NAME);
  SetPiece(p.state, 7);
  SetProtectOption(p.state, 1003, 0);
  EXPECT_EQ(GetPiece(p.state), 0);
}

// A process that the caller may not open is alive: no sweep frees it, in
// any table. One that has ended, and can be probed, goes.
TEST_F(FaultsTest, RefusedOpenCountsAsAliveInEverySweep) {
  const std::uint32_t refused = kernel.StartProcess();
  const std::uint32_t ended = kernel.StartProcess();
  for (const std::uint32_t pid : {refused, ended}) {
    ASSERT_EQ(AddDepend(p.state, pid, 1), DRAVOLIN_OK);
    ASSERT_EQ(AddQmvDepend(p.state, pid), DRAVOLIN_OK);
    ASSERT_EQ(SetAdminLog(p.state, static_cast<std::int32_t>(pid), 1, {"s", "m", "k", "n", "c", "l"}, nullptr),
              DRAVOLIN_OK);
  }
  kernel.EndProcess(refused);
  kernel.EndProcess(ended);
  kernel.RefuseOpen(refused);
  EXPECT_EQ(SetProtectFlag(p.state), 1);
  EXPECT_EQ(GetProtectCount(p.state), 1);
  EXPECT_EQ(GetQmvProtectFlag(p.state, 1), 1);
  AdminLogRecord* records[50];
  std::int32_t count = 0;
  ASSERT_EQ(GetAdminLog(p.state, records, &count), DRAVOLIN_OK);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(static_cast<std::uint32_t>(records[0]->LogPid), refused);
  const MainSegment& main = *p.state.AttachForCaller<MainSegment>();
  EXPECT_EQ(main.ProtectPids[0], refused);
  EXPECT_EQ(main.ProtectPids[1], 0U);
}

// Probes are made before the lock, once per distinct id; the lock is taken
// only to free what was found gone.
TEST_F(FaultsTest, SweepsProbeEachIdOnceAndLockOnlyToFree) {
  const std::uint32_t live = kernel.StartProcess();
  for (int key = 1; key <= 5; ++key)
    SetAdminLog(p.state, static_cast<std::int32_t>(live), key, {"s", "m", "k", "n", "c", "l"}, nullptr);
  AddDepend(p.state, live, 1);
  kernel.HoldMutexElsewhere(DRAVOLIN_MAIN_WRITER_LOCK_NAME);
  kernel.HoldMutexElsewhere(DRAVOLIN_ADMINLOG_WRITER_LOCK_NAME);
  kernel.probes = 0;
  AdminLogRecord* records[50];
  std::int32_t count = 0;
  EXPECT_EQ(GetAdminLog(p.state, records, &count), DRAVOLIN_OK);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(kernel.probes, 1) << "five records of one process: one probe";
  EXPECT_EQ(SetProtectFlag(p.state), 1) << "nothing to free: the held lock is never needed";
}

TEST_F(FaultsTest, AdminLogListsWithoutTheCleanupWhenItsLockIsHeld) {
  const std::uint32_t live = kernel.StartProcess();
  const std::uint32_t gone = kernel.StartProcess();
  SetAdminLog(p.state, static_cast<std::int32_t>(live), 1, {"s", "m", "live", "n", "c", "l"}, nullptr);
  SetAdminLog(p.state, static_cast<std::int32_t>(gone), 1, {"s", "m", "gone", "n", "c", "l"}, nullptr);
  kernel.EndProcess(gone);
  kernel.HoldMutexElsewhere(DRAVOLIN_ADMINLOG_WRITER_LOCK_NAME);
  AdminLogRecord* records[50];
  std::int32_t count = 0;
  ASSERT_EQ(GetAdminLog(p.state, records, &count), DRAVOLIN_OK) << "the listing is the job";
  ASSERT_EQ(count, 1);
  EXPECT_STREQ(records[0]->LogKeyName, "live");
  EXPECT_EQ(p.state.AttachForCaller<AdminLogSegment>()->AdminLogRecords[48].LogPid, static_cast<std::int32_t>(gone))
      << "not freed without the lock";
}

TEST_F(FaultsTest, EveryExportAttachesBeforeItRefusesItsArguments) {
  kernel.CreateForeignObject(DRAVOLIN_QMV_SECTION_NAME);
  EXPECT_EQ(SetQmvPolicy(p.state, 1000, 0, std::string(600, 'p').c_str()), DRAVOLIN_FAILED)
      << "an unattachable section answers 1, not -100";
  Process& q = Spawn();
  EXPECT_EQ(SetDomain(q.state, std::string(300, 'd').c_str()), DRAVOLIN_FAILED);
  EXPECT_NE(q.state.Held<MainSegment>(), nullptr) << "the refused text still attached the section";
  const WindowHandle w = kernel.AddWindow(q.pid());
  AddDependHwnd(p.state, w);
  EXPECT_EQ(DelDependHwnd(q.state, w), DRAVOLIN_OK);
  EXPECT_EQ(p.state.AttachForCaller<MainSegment>()->DependWindowEntries[0].Kind, 0) << "removed through the held view";
}

// A writer that dies inside its lock leaves a half-done operation; the next
// writer gets the abandoned lock and mends the section before it writes.
TEST_F(FaultsTest, AbandonedLockIsMendedBeforeTheNextWrite) {
  Process& victim = Spawn();
  const std::uint32_t live = kernel.StartProcess();
  ASSERT_EQ(AddDepend(p.state, live, 5), DRAVOLIN_OK);
  ASSERT_EQ(InsertName(p.state, NameList::kExcept, "kept.exe"), Insertion::kStored);
  {
    SectionWriter<MainSegment> w(victim.state);
    ASSERT_TRUE(w);
    MainSegment& m = *w;
    m.DependKeyRows[7][3] = 44;  // a key stored, its id not yet
    m.ProtectPids[9] = 1234;     // an id whose row was cleared, not yet freed
    m.ExceptNext = 300;
    std::memset(m.Domain, 'd', sizeof m.Domain);
    kernel.EndProcess(victim.pid());  // dies holding the lock
  }
  ASSERT_GT(InspectSection(*p.state.AttachForCaller<MainSegment>()), 0);
  EXPECT_EQ(SetImagePath(p.state, "C:\\after.png"), DRAVOLIN_OK);
  const MainSegment& m = *p.state.AttachForCaller<MainSegment>();
  EXPECT_EQ(InspectSection(*p.state.AttachForCaller<MainSegment>()), 0) << "every invariant holds again";
  EXPECT_EQ(m.DependKeyRows[7][3], 0);
  EXPECT_EQ(m.ProtectPids[9], 0U);
  EXPECT_EQ(m.ProtectPids[0], live) << "a complete entry is kept";
  EXPECT_EQ(IsNameListed(p.state, NameList::kExcept, "C:\\kept.exe"), DRAVOLIN_LISTED);
}

TEST_F(FaultsTest, InvariantsOfEverySectionAreFoundAndMended) {
  MainSegment& m = *p.state.AttachForCaller<MainSegment>();
  ExceptSegment& e = *p.state.AttachForCaller<ExceptSegment>();
  QmvSegment& q = *p.state.AttachForCaller<QmvSegment>();
  AdminLogSegment& log = *p.state.AttachForCaller<AdminLogSegment>();
  m.ProtectPids[1] = m.ProtectPids[4] = 77;  // one id in two slots, keys in both
  m.DependKeyRows[1][0] = 5;
  m.DependKeyRows[4][0] = 6;
  m.DependKeyRows[4][1] = 6;          // and a key twice
  m.DependWindowEntries[7].Kind = 2;  // in use above the count
  e.ClipboardExcept.Count = -4;
  std::memset(e.InjectExcept.Names[0].Text, 'n', 260);
  e.InjectExcept.Count = 1;
  q.QmvPids[0] = q.QmvPids[3] = 55;
  log.AdminLogRecords[1] = log.AdminLogRecords[0] = AdminLogRecord{};
  log.AdminLogRecords[0].LogPid = log.AdminLogRecords[1].LogPid = 9;  // two records, one key
  std::memset(log.AdminLogRecords[0].LogLongText, 'l', sizeof log.AdminLogRecords[0].LogLongText);
  EXPECT_EQ(InspectSection(m), 3);
  EXPECT_EQ(InspectSection(e), 2);
  EXPECT_EQ(InspectSection(q), 1);
  EXPECT_EQ(InspectSection(log), 2);
  EXPECT_EQ(MendSection(m), 3);
  EXPECT_EQ(MendSection(e) + MendSection(q) + MendSection(log), 5);
  for (int rounds = 0; rounds < 2; ++rounds) {
    EXPECT_EQ(InspectSection(m) + InspectSection(e) + InspectSection(q) + InspectSection(log), 0);
  }
  EXPECT_EQ(m.ProtectPids[1], 77U);
  EXPECT_EQ(m.ProtectPids[4], 0U);
  EXPECT_EQ(m.DependKeyRows[1][1], 6) << "the copy's keys join the first slot";
  EXPECT_EQ(m.DependWindowCount, 8);
}

// The window table's count is a high-water mark: an entry in use at the
// count itself lies above it, one just below does not.
TEST_F(FaultsTest, AWindowEntryInUseAtTheCountIsAboveIt) {
  struct Case {
    std::int32_t count;
    int in_use;  // the one entry in use
    int broken;  // findings
  } cases[] = {{7, 7, 1}, {8, 7, 0}, {0, 0, 1}, {1, 0, 0}, {99, 99, 1}, {100, 99, 0}};
  MainSegment& m = *p.state.AttachForCaller<MainSegment>();
  for (const Case& c : cases) {
    std::memset(m.DependWindowEntries, 0, sizeof m.DependWindowEntries);
    m.DependWindowCount = c.count;
    m.DependWindowCursor = 0;
    m.DependWindowEntries[c.in_use].Kind = 2;
    m.DependWindowEntries[c.in_use].Window = 0x100;
    EXPECT_EQ(InspectSection(m), c.broken) << "count " << c.count << ", entry " << c.in_use << " in use";
    MendSection(m);
    EXPECT_EQ(m.DependWindowCount, std::max(c.count, c.in_use + 1)) << "count " << c.count;
  }
}

// A close asked for while another call is inside the main view leaves the
// view to that call, which releases it as it leaves.
TEST_F(FaultsTest, CloseWhileACallIsInFlightReleasesWhenItLeaves) {
  Process& holder = Spawn();  // keeps the section alive
  ASSERT_EQ(SetPiece(holder.state, 3), DRAVOLIN_OK);
  {
    const SectionView<MainSegment> in_flight(p.state);
    ASSERT_TRUE(in_flight);
    EXPECT_EQ(p.state.CloseMainSection(), 0);
    EXPECT_EQ(in_flight->Piece, 3) << "still mapped for the call in flight";
  }
  EXPECT_EQ(p.state.Held<MainSegment>(), nullptr) << "released by the last call out";
  EXPECT_EQ(GetPiece(p.state), 3) << "the next call attaches again";
}

}  // namespace
}  // namespace dravolin::testing
