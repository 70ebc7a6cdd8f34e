// Answers that follow the contract where a simpler reading would not:
// admin-log records stored for a process id of 0 or less. (The module paths
// longer than the library's buffer are shown over the simulated kernel:
// a program started from such a path does not run reliably under Wine.)
#include <cstring>
#include <string>

#include "api.h"

namespace wine_test {
namespace {

// A record stored for a process id of 0 or less is free at once, yet found
// by its key: stored again with the same key it is replaced in place, and
// both forms of DelQAdminLog remove it.
TEST(Answers, AdminLogRecordsOfProcessIdZeroOrLessAreMatchedByTheirKey) {
  Api api;
  api.AttachAll();
  Views views;
  ASSERT_TRUE(views.ok());
  AdminLogRecord* records = views.log->AdminLogRecords;
  std::memset(views.log.get(), 0, sizeof(AdminLogSegment));
  const auto self = static_cast<int32_t>(GetCurrentProcessId());
  auto set = [&](int32_t pid, const char* name, const char* code, const char* text) {
    return api.SetQAdminLog(pid, 4, "s", "m", name, "n", code, text, nullptr);
  };
  ASSERT_EQ(set(self, "other", "x", "mine"), DRAVOLIN_OK);  // record 49
  ASSERT_EQ(set(-3, "key", "code", "first"), DRAVOLIN_OK);
  ASSERT_EQ(records[48].LogPid, -3);
  ASSERT_EQ(api.DelQAdminLog(self, 0, nullptr, nullptr), DRAVOLIN_OK);  // 49 free, above it
  ASSERT_EQ(set(-3, "KEY", "CODE", "second"), DRAVOLIN_OK);
  EXPECT_STREQ(records[48].LogLongText, "second") << "replaced in place";
  EXPECT_EQ(records[49].LogKeyNumber, 0) << "no second copy";
  ASSERT_EQ(api.DelQAdminLog(-3, 0, nullptr, nullptr), DRAVOLIN_OK);
  EXPECT_EQ(records[48].LogKeyNumber, 0) << "removed with its process id";
  ASSERT_EQ(set(-3, "key", "code", "third"), DRAVOLIN_OK);
  ASSERT_EQ(records[49].LogPid, -3);
  ASSERT_EQ(api.DelQAdminLog(-1, 4, "key", "code"), DRAVOLIN_OK);
  EXPECT_EQ(records[49].LogKeyNumber, 0) << "removed by its text key";
}

}  // namespace
}  // namespace wine_test
