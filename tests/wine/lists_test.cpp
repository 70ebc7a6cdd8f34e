// Name lists, document protection and the admin log across real processes.
#include <cstring>
#include <string>

#include "dravolin/results.h"
#include "harness.h"

namespace wine_test {
namespace {

using NameFn = int32_t(const char*);
using PidFn = int32_t(uint32_t);
using ModeFn = int32_t(int32_t);
using SetPolicyFn = int32_t(int32_t, int32_t, const char*);
using GetPolicyFn = int32_t(int32_t, int32_t*, char*);
using GetLogFn = int32_t(AdminLogRecord**, int32_t*);

void ExpectMatchRuleFollowsTheCodePage(UINT code_page) {
  ASSERT_EQ(GetACP(), code_page) << "LC_ALL did not give the expected code page";
  Dravolin dll;
  DRV(dll, InsertExceptProcess, NameFn);
  DRV(dll, IsExceptProcess, NameFn);
  DRV(dll, EarseExceptProcess, NameFn);
  struct Case {
    const char* entry;
    const char* name;
    int32_t western;   // answer under 1252
    int32_t japanese;  // answer under 932
  } cases[] = {
      {"Notepad.exe", "C:\\WINDOWS\\NOTEPAD.EXE", DRAVOLIN_LISTED, DRAVOLIN_LISTED},
      // 0x83 0x5C is one Shift-JIS character whose trail byte is '\'.
      {"\\", "\x83\\", DRAVOLIN_LISTED, DRAVOLIN_NOT_LISTED},
      // The trail byte 0x41 looks like 'A'; lowered it would read 0x61.
      {"\x83\x61", "\x83\x41", DRAVOLIN_LISTED, DRAVOLIN_NOT_LISTED},
      {"a", "\x83\x41", DRAVOLIN_LISTED, DRAVOLIN_NOT_LISTED},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(InsertExceptProcess(c.entry), DRAVOLIN_OK);
    EXPECT_EQ(IsExceptProcess(c.name), code_page == 932 ? c.japanese : c.western)
        << "entry " << ::testing::PrintToString(std::string(c.entry)) << " name "
        << ::testing::PrintToString(std::string(c.name));
    EarseExceptProcess(c.entry);
  }
}

// The code page is fixed for the life of a process, so this test and the next cannot both pass in
// one run; each needs a run under its own LC_ALL.
TEST(LocaleWestern, MatchRuleUnderCodePage1252) { ExpectMatchRuleFollowsTheCodePage(1252); }
TEST(LocaleJapanese, MatchRuleUnderCodePage932) { ExpectMatchRuleFollowsTheCodePage(932); }

TEST(Lists, SecondProcessReadsListsAndPolicyWrittenByTheFirst) {
  Dravolin dll;
  DRV(dll, InsertInjectExceptProcess, NameFn);
  DRV(dll, QMVInsertProtectDocumentName, NameFn);
  DRV(dll, QMVSetPolicy, SetPolicyFn);
  DRV(dll, IsClipboardExceptProcess, NameFn);
  ASSERT_EQ(InsertInjectExceptProcess("Injected.exe"), DRAVOLIN_OK);
  ASSERT_EQ(QMVInsertProtectDocumentName("secret.docx"), DRAVOLIN_OK);
  ASSERT_EQ(QMVSetPolicy(1005, -7, nullptr), DRAVOLIN_OK);
  // The child asks for the names in another case and with a path in front, so the lookup rule is
  // tested across processes along with the sharing. Its last command writes in the other
  // direction, for the parent to read.
  Child child(
      "listed inject C:\\x\\injected.exe unlisted inject other.exe listed qmvdoc D:\\SECRET.DOCX "
      "policy 1005 -7 insert clipboard Clip.exe");
  ASSERT_EQ(child.Wait(), 0);
  EXPECT_EQ(IsClipboardExceptProcess("c:\\clip.exe"), DRAVOLIN_LISTED);
}

TEST(Lists, EndedChildIsDroppedAndRunningChildKept) {
  Dravolin dll;
  DRV(dll, P_GetProtectFlag, ModeFn);
  DRV(dll, GetQAdminLog, GetLogFn);
  DRV(dll, QMVIsProtectProcess, NameFn);
  QMVIsProtectProcess("attach");  // hold the sections across the children's lives
  AdminLogRecord* records[50];
  int32_t count = -1;
  ASSERT_EQ(GetQAdminLog(records, &count), DRAVOLIN_OK);

  Event done(EventName("running"));
  Child running("qmv-self log-self 2 wait " + EventName("running"));
  {
    // Leaving this block closes the test's handles to the ended child, so they do not keep its
    // process object alive during the checks below.
    Child ended("qmv-self log-self 1");
    ASSERT_EQ(ended.Wait(), 0);
  }
  Sleep(300);  // let the running child register
  EXPECT_EQ(P_GetProtectFlag(0), 1);
  ASSERT_EQ(GetQAdminLog(records, &count), DRAVOLIN_OK);
  ASSERT_EQ(count, 1) << "the ended child's record is freed";
  EXPECT_EQ(static_cast<uint32_t>(records[0]->LogPid), running.pid());
  // Key number 2 was given to the running child and 1 to the ended one, so this tells which record
  // survived.
  EXPECT_EQ(records[0]->LogKeyNumber, 2);
  EXPECT_STREQ(records[0]->LogLongText, "long text");
  EXPECT_EQ(records[0]->LogValues[5], 6);

  done.Set();
  ASSERT_EQ(running.Wait(), 0);
  Sleep(1100);  // past the throttle
  // The object "running" is still in scope and holds a process handle, so the sweep has to count a
  // process as gone once it has ended, even while its object exists.
  EXPECT_EQ(P_GetProtectFlag(1), 0) << "mode 1 drops both ended children";
  ASSERT_EQ(GetQAdminLog(records, &count), DRAVOLIN_OK);
  EXPECT_EQ(count, 0);
}

TEST(Lists, LiveChildStaysInTheTablesOfAnotherProcess) {
  Dravolin dll;
  DRV(dll, P_GetProtectFlag, ModeFn);
  DRV(dll, GetQAdminLog, GetLogFn);
  DRV(dll, QMVIsProtectProcess, NameFn);
  QMVIsProtectProcess("attach");  // hold the sections across the child's life
  Event done(EventName("live"));
  Child live("qmv-self log-self 3 log-count 1 signal " + EventName("registered") + " wait " + EventName("live"));
  // If the name exists by now, this opens the same event. It is manual-reset, so a signal given
  // before the wait is still seen.
  Event registered(EventName("registered"));
  ASSERT_TRUE(registered.WaitFor());
  EXPECT_EQ(P_GetProtectFlag(1), 1) << "a running process is not swept";
  AdminLogRecord* records[50];
  int32_t count = 0;
  ASSERT_EQ(GetQAdminLog(records, &count), DRAVOLIN_OK);
  EXPECT_EQ(count, 1);
  done.Set();
  EXPECT_EQ(live.Wait(), 0);
}

}  // namespace
}  // namespace wine_test
