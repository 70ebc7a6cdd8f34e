#include <cstring>
#include <string>

#include "adminlog/admin_log.h"
#include "fixture.h"

namespace dravolin::testing {
namespace {

class AdminLogTest : public OneProcessTest {
 protected:
  std::int32_t Set(std::int32_t pid, std::int32_t key, const char* name, const char* code,
                   const char* long_text = "long", const std::int32_t* values = nullptr) {
    return SetAdminLog(p.state, pid, key, {"short", "medium", name, "second", code, long_text}, values);
  }
  std::vector<int> Listed() {
    AdminLogRecord* records[50];
    std::int32_t count = -1;
    EXPECT_EQ(GetAdminLog(p.state, records, &count), DRAVOLIN_OK);
    std::vector<int> indices;
    for (int i = 0; i < count; ++i) indices.push_back(static_cast<int>(records[i] - log().AdminLogRecords));
    return indices;
  }
  std::int32_t me() { return static_cast<std::int32_t>(p.pid()); }
};

TEST_F(AdminLogTest, RecordsAreStoredDownwardsAndListedUpwards) {
  EXPECT_TRUE(Listed().empty());
  const std::int32_t values[6] = {1, 2, 3, 4, 5, 6};
  Set(me(), 1, "a", "x", "long", values);
  Set(me(), 2, "b", "x");
  Set(me(), 3, "c", "x");
  EXPECT_EQ(Listed(), (std::vector<int>{47, 48, 49}));
  const AdminLogRecord& r = log().AdminLogRecords[49];
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&log());
  // Pins the byte position of the last record's process id, which other processes rely on when
  // they map the same section.
  EXPECT_EQ(std::memcmp(bytes + 242844, &r.LogPid, 4), 0);
  EXPECT_EQ(r.LogKeyNumber, 1);
  EXPECT_STREQ(r.LogKeyName, "a");
  EXPECT_STREQ(r.LogShortText, "short");
  EXPECT_EQ(r.LogValues[5], 6);
}

TEST_F(AdminLogTest, SameKeyDifferingInAsciiCaseReplacesInPlace) {
  const std::int32_t values[6] = {9, 9, 9, 9, 9, 9};
  Set(me(), 7, "KeyName", "CODE", "first long text", values);
  // Passing no values here must clear the earlier nines, not leave them beside the new text.
  Set(me(), 7, "keyNAME", "code", "second");
  EXPECT_EQ(Listed(), (std::vector<int>{49}));
  EXPECT_STREQ(log().AdminLogRecords[49].LogLongText, "second");
  EXPECT_EQ(log().AdminLogRecords[49].LogValues[0], 0) << "replaced as a whole";
  // 0xC4 and 0xE4 differ by 0x20, just as ASCII letter cases do, so a wider fold would merge them
  // and give two records instead of three.
  Set(me(), 7, "keyname\xC4", "code");  // only A-Z fold
  Set(me(), 7, "keyname\xE4", "code");
  EXPECT_EQ(Listed().size(), 3u);
}

TEST_F(AdminLogTest, FullLogDropsNewRecords) {
  for (int i = 0; i < 50; ++i) Set(me(), i + 1, "k", "c");
  const std::string before(reinterpret_cast<char*>(&log()), sizeof(AdminLogSegment));
  // The 51st key is dropped yet answered with OK, so only the byte comparison shows that no slot
  // was overwritten.
  EXPECT_EQ(Set(me(), 999, "k", "c"), DRAVOLIN_OK);
  EXPECT_EQ(before, std::string(reinterpret_cast<char*>(&log()), sizeof(AdminLogSegment)));
}

TEST_F(AdminLogTest, ThreeWaysOfDeleting) {
  Process& other = Spawn();
  const auto them = static_cast<std::int32_t>(other.pid());
  Set(me(), 1, "name", "code");   // 49
  Set(me(), 2, "name", "code");   // 48
  Set(them, 1, "NAME", "CODE");   // 47
  Set(them, 5, "other", "code");  // 46

  DelAdminLog(p.state, them, 1, "name", "code");  // full key: first match only
  EXPECT_EQ(Listed(), (std::vector<int>{46, 48, 49}));
  Set(them, 1, "NAME", "CODE");                // back into 47
  // Process id 0 matches on key number and texts alone: 47 and 49 go, while 48 stays because its
  // key number is 2.
  DelAdminLog(p.state, 0, 1, "Name", "Code");  // text key across processes
  EXPECT_EQ(Listed(), (std::vector<int>{46, 48}));
  DelAdminLog(p.state, them, 0, "ignored", "ignored");  // key number 0: every record of the process
  EXPECT_EQ(Listed(), (std::vector<int>{48}));
  DelAdminLog(p.state, me(), 2, nullptr, "code");  // a null key text: every record of the process
  EXPECT_TRUE(Listed().empty());
}

TEST_F(AdminLogTest, ListingFreesRecordsOfEndedProcessesOnly) {
  const std::uint32_t ended = kernel.StartProcess();
  const std::uint32_t refused = kernel.StartProcess();
  Set(static_cast<std::int32_t>(ended), 1, "k", "c");
  Set(static_cast<std::int32_t>(refused), 1, "k", "c");
  Set(-5, 1, "k", "c");  // a pid of 0 or less is free at once
  kernel.EndProcess(ended);
  kernel.RefuseOpen(refused);
  // A refused open does not prove that the process ended, so 48 stays, while 49 (ended) and 47
  // (process id -5) are left out.
  EXPECT_EQ(Listed(), (std::vector<int>{48}));
  const AdminLogRecord& freed = log().AdminLogRecords[49];
  for (std::size_t i = 0; i < sizeof freed; ++i)
    ASSERT_EQ(reinterpret_cast<const std::uint8_t*>(&freed)[i], 0) << "freed record all zero";
}

// A launcher logs a short-lived child right after starting it while another
// process lists the log: the listing found the child's id gone (an earlier
// process of that id had ended), and a new child took the id before the
// listing had the writer lock. The id is confirmed gone under the lock
// before its record is freed: the new child's record stays, and is listed.
TEST_F(AdminLogTest, AnIdReusedBetweenTheProbeAndTheLockKeepsItsRecord) {
  const std::uint32_t id = kernel.StartProcess();
  Set(static_cast<std::int32_t>(id), 1, "child", "c");
  kernel.EndProcess(id);
  Process& launcher = Spawn("C:\\Program Files\\App\\launcher.exe");
  bool reused = false;
  kernel.on_wait = [&](const std::string& lock) {
    if (lock != DRAVOLIN_ADMINLOG_WRITER_LOCK_NAME || reused) return;
    reused = true;
    kernel.StartProcessWithId(id);
    SetAdminLog(launcher.state, static_cast<std::int32_t>(id), 1, {"short", "medium", "child", "", "c", "new"},
                nullptr);
  };
  EXPECT_EQ(Listed(), (std::vector<int>{49})) << "the new child's record was freed";
  kernel.on_wait = nullptr;
  EXPECT_STREQ(log().AdminLogRecords[49].LogLongText, "new");
  kernel.EndProcess(id);
  EXPECT_TRUE(Listed().empty()) << "once it ends too, its record goes";
}

TEST_F(AdminLogTest, TextsAreBoundedAndNullsSafe) {
  const std::string huge(10000, 'h');
  ASSERT_EQ(SetAdminLog(p.state, me(), 1, {huge.c_str(), huge.c_str(), "k", huge.c_str(), "c", huge.c_str()}, nullptr),
            DRAVOLIN_OK);
  const AdminLogRecord& r = log().AdminLogRecords[49];
  EXPECT_EQ(std::strlen(r.LogShortText), 19u);
  EXPECT_EQ(std::strlen(r.LogMediumText), 99u);
  EXPECT_EQ(std::strlen(r.LogSecondName), 259u);
  EXPECT_EQ(std::strlen(r.LogLongText), 4097u);
  EXPECT_STREQ(r.LogKeyName, "k");

  // Descriptive texts are cut to fit, but key texts are refused: nine characters of code are
  // accepted and ten are not.
  EXPECT_EQ(Set(me(), 2, huge.c_str(), "c"), DRAVOLIN_LOG_FAILED) << "a cut key would be another key";
  EXPECT_EQ(Set(me(), 2, "k", "0123456789"), DRAVOLIN_LOG_FAILED);
  EXPECT_EQ(Set(me(), 2, "k", "012345678"), DRAVOLIN_OK);
  EXPECT_EQ(SetAdminLog(p.state, me(), 3, {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}, nullptr),
            DRAVOLIN_OK);
  AdminLogRecord* records[50];
  std::int32_t count = 0;
  EXPECT_EQ(GetAdminLog(p.state, nullptr, &count), DRAVOLIN_LOG_FAILED);
  EXPECT_EQ(GetAdminLog(p.state, records, nullptr), DRAVOLIN_LOG_FAILED);
}

TEST_F(AdminLogTest, GarbageRecordsNeverMakeTheLogStepOutside) {
  std::memset(&log(), 'g', sizeof(AdminLogSegment));  // no terminators, pids 0x67676767
  // A live process id in each record keeps the listing from freeing them, so all 50 must still be
  // there at the end.
  for (AdminLogRecord& r : log().AdminLogRecords) r.LogPid = static_cast<std::int32_t>(p.pid());
  // The key number equals four 'g' bytes, so process id and number both match and the decision
  // falls to the unterminated texts.
  EXPECT_EQ(Set(me(), 0x67676767, "gggg", "ggg"), DRAVOLIN_OK);
  EXPECT_EQ(DelAdminLog(p.state, me(), 0x67676767, "g", "g"), DRAVOLIN_OK);
  EXPECT_EQ(DelAdminLog(p.state, 0, 0x67676767, "g", "g"), DRAVOLIN_OK);
  EXPECT_EQ(Listed().size(), 50u);
}

TEST_F(AdminLogTest, UnattachableLogAnswersMinusOneAndWritesNothing) {
  kernel.CreateForeignObject(DRAVOLIN_ADMINLOG_SECTION_NAME);
  Process& q = Spawn();
  AdminLogRecord* records[50] = {};
  // A recognisable starting count shows that the failed listing left the output alone.
  std::int32_t count = 77;
  EXPECT_EQ(SetAdminLog(q.state, 1, 1, {}, nullptr), DRAVOLIN_LOG_FAILED);
  EXPECT_EQ(DelAdminLog(q.state, 1, 1, "a", "b"), DRAVOLIN_LOG_FAILED);
  EXPECT_EQ(GetAdminLog(q.state, records, &count), DRAVOLIN_LOG_FAILED);
  EXPECT_EQ(count, 77);
}

// A record stored for a process id of 0 or less is free at once (never
// listed), yet found by its key: a second store replaces it in place, and
// both forms of DelQAdminLog remove it.
TEST_F(AdminLogTest, RecordsOfProcessIdZeroOrLessAreMatchedByTheirKey) {
  for (const std::int32_t pid : {-3, 0}) {
    // Occupies 49 so that the record under test lands in 48. Once 49 is freed, a store that took
    // the first free slot before looking for the key would leave a duplicate there.
    ASSERT_EQ(Set(me(), 9, "other", "x"), DRAVOLIN_OK);  // record 49
    ASSERT_EQ(Set(pid, 4, "key", "code", "first"), DRAVOLIN_OK);
    ASSERT_EQ(log().AdminLogRecords[48].LogPid, pid);
    ASSERT_EQ(DelAdminLog(p.state, me(), 0, nullptr, nullptr), DRAVOLIN_OK);  // 49 is free again, above it
    ASSERT_EQ(Set(pid, 4, "KEY", "CODE", "second"), DRAVOLIN_OK);
    EXPECT_STREQ(log().AdminLogRecords[48].LogLongText, "second") << pid << ": replaced in place";
    EXPECT_EQ(log().AdminLogRecords[49].LogKeyNumber, 0) << pid << ": no second copy";
    EXPECT_TRUE(Listed().empty()) << pid;

    ASSERT_EQ(DelAdminLog(p.state, pid, 0, nullptr, nullptr), DRAVOLIN_OK);
    EXPECT_EQ(log().AdminLogRecords[48].LogKeyNumber, 0) << pid << ": removed with its process id";
    ASSERT_EQ(Set(pid, 4, "key", "code"), DRAVOLIN_OK);
    ASSERT_EQ(log().AdminLogRecords[49].LogKeyNumber, 4);
    // -1 equals neither stored id, so the match must come from key number and texts. It also
    // empties the log for the next round.
    ASSERT_EQ(DelAdminLog(p.state, -1, 4, "key", "code"), DRAVOLIN_OK);
    EXPECT_EQ(log().AdminLogRecords[49].LogKeyNumber, 0) << pid << ": removed by its text key";
  }
}

}  // namespace
}  // namespace dravolin::testing
