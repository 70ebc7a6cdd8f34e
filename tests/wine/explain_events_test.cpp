// dravolinctl explain and events against the real DLL: explain's answers
// agree with what a process itself gets from the exports, and events reports
// every change once, in order.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "api.h"
#include "test_window.h"
#include "tool_runner.h"

namespace wine_test {
namespace {

bool Has(const std::string& json, const std::string& fragment) { return json.find(fragment) != std::string::npos; }

struct ExplainCase {
  const char* what;
  const char* except_entry;  // inserted into the except list, or null
  const char* inject_entry;  // inserted into the inject list, or null
  bool registered;           // the child registers itself
  int32_t default_protect;
  bool windows;                 // the child has a visible window, recorded at registration when DefaultProtect is 1
  bool ended_document_process;  // a document-protection process registered itself and ended
};

// A table of states: for a child's process id, explain's protect-flag
// answer is what a process started from the same executable gets from
// Q_GetProtectFlag, its list answers are what the list tests answer for its
// path, and its windows are the entries recorded for it.
TEST(Explain, AnswersAgreeWithWhatTheProcessGets) {
  const ExplainCase cases[] = {
      {"registered, not listed", nullptr, nullptr, true, 1, true, false},
      {"registered without windows", nullptr, nullptr, true, 1, false, false},
      {"document-protection process ended", nullptr, nullptr, true, 1, false, true},
      {"registered, DefaultProtect 0", nullptr, nullptr, true, 0, true, false},
      {"listed in the except list", "dravolin_child", nullptr, true, 1, false, false},
      {"listed in the inject list", nullptr, "DRAVOLIN_CHILD.EXE", true, 1, false, false},
      {"nothing registered", nullptr, nullptr, false, 1, false, false},
  };
  Api api;
  for (const ExplainCase& c : cases) {
    api.Q_SetProtect(1003, 0);  // the main and document-protection sections zero-filled
    api.SetDefaultProtect(c.default_protect);
    if (c.except_entry != nullptr) {
      ASSERT_EQ(api.InsertExceptProcess(c.except_entry), DRAVOLIN_OK);
    }
    if (c.inject_entry != nullptr) {
      ASSERT_EQ(api.InsertInjectExceptProcess(c.inject_entry), DRAVOLIN_OK);
    }
    std::uint32_t ended = 0;
    if (c.ended_document_process) {
      Child document_process("qmv-self");
      ASSERT_EQ(document_process.Wait(), 0) << c.what;
      ended = document_process.pid();
    }
    const std::string ready = EventName("explain.ready"), done = EventName("explain.done");
    Event ready_event(ready), done_event(done);
    Child child(std::string(c.windows ? "windows 1 visible " : "") + (c.registered ? "register 3 " : "") + "signal " +
                ready + " wait " + done);
    ASSERT_TRUE(ready_event.WaitFor()) << c.what;
    const ToolRun run = RunTool("explain " + std::to_string(child.pid()) + " --json");
    ASSERT_EQ(run.exit_code, 0) << c.what << ": " << run.err;
    const std::string& json = run.out;

    const bool exempt = c.except_entry != nullptr || c.inject_entry != nullptr;
    const int answer = Has(json, "\"protect_flag\":{\"answer\":1") ? 1 : 0;
    Child same_path("protect-flag " + std::to_string(answer));
    EXPECT_EQ(same_path.Wait(), 0) << c.what << ": the process's own Q_GetProtectFlag differs from " << answer;
    EXPECT_EQ(answer, c.registered && !exempt ? 1 : 0) << c.what << "\n" << json;

    const std::string child_path = BuildDirectory() + "\\dravolin_child.exe";
    EXPECT_EQ(Has(json, "\"except\":{\"listed\":true"), api.IsExceptProcess(child_path.c_str()) == DRAVOLIN_LISTED)
        << c.what;
    EXPECT_EQ(Has(json, "\"inject\":{\"listed\":true"),
              api.IsInjectExceptProcess(child_path.c_str()) == DRAVOLIN_LISTED)
        << c.what;
    EXPECT_TRUE(Has(json, "\"default_protect\":" + std::to_string(c.default_protect))) << c.what;
    EXPECT_EQ(Has(json, "\"registered\":true"), c.registered) << c.what;
    const bool recorded = !EntriesOf(api.Q_GetShareData(), child.pid()).empty();
    EXPECT_EQ(recorded, c.registered && c.windows && c.default_protect != 0) << c.what;
    EXPECT_EQ(Has(json, "\"windows\":[{"), recorded) << c.what << "\n" << json;

    // The document flag of each mode is what a process gets from
    // P_GetProtectFlag in that mode; mode 0 first, as mode 1 frees.
    const bool document_registered = c.ended_document_process;
    const std::string flags = "\"flag\":{\"mode_0\":" + std::to_string(document_registered ? 1 : 0) + ",\"mode_1\":0}";
    EXPECT_TRUE(Has(json, flags)) << c.what << "\n" << json;
    EXPECT_EQ(Has(json, "\"ended_processes\":[" + std::to_string(ended) + "]"), c.ended_document_process)
        << c.what << "\n"
        << json;
    Child counting("expect-qmv-flag 0 " + std::to_string(document_registered ? 1 : 0));
    EXPECT_EQ(counting.Wait(), 0) << c.what << ": P_GetProtectFlag(0) differs from explain";
    Child sweeping("expect-qmv-flag 1 0");
    EXPECT_EQ(sweeping.Wait(), 0) << c.what << ": P_GetProtectFlag(1) differs from explain";
    done_event.Set();
    child.Wait();
  }
  api.Q_SetProtect(1003, 0);
}

// A path of 2,048 characters or more is tested as a process started there
// holds its own path: cut to 2,047 characters. An except entry past the
// cut exempts nothing, and explain says so.
TEST(Explain, LongPathsAreTestedAsTheProcessHoldsThem) {
  struct Row {
    std::size_t length;
    int answer;
    bool cut;
  } const rows[] = {{2047, 0, false}, {2048, 1, true}, {2100, 1, true}};
  Api api;
  const std::string tail = "\\zz_tail.exe";
  for (const Row& row : rows) {
    api.Q_SetProtect(1003, 0);
    ASSERT_EQ(api.AddDepend(GetCurrentProcessId(), 1), DRAVOLIN_OK);
    ASSERT_EQ(api.InsertExceptProcess("zz_tail.exe"), DRAVOLIN_OK);
    const std::string path = "C:\\" + std::string(row.length - 3 - tail.size(), 'd') + tail;
    ASSERT_EQ(path.size(), row.length);
    const ToolRun run = RunTool("explain \"" + path + "\" --json");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(Has(run.out, "\"protect_flag\":{\"answer\":" + std::to_string(row.answer))) << row.length << "\n"
                                                                                            << run.out.substr(0, 200);
    EXPECT_TRUE(Has(run.out, std::string("\"path_cut\":") + (row.cut ? "true" : "false"))) << row.length;
    const std::string own = path.substr(0, 2047);  // what the process's own Q_GetProtectFlag tests
    EXPECT_EQ(row.answer, api.IsExceptProcess(own.c_str()) == DRAVOLIN_LISTED ? 0 : 1) << row.length;
  }
  api.Q_SetProtect(1003, 0);
}

// Under code page 932 a list entry is matched by characters: explain's list
// answers for a path are the list test's, for names with double-byte
// characters.
TEST(LocaleJapanese, ExplainMatchesNamesAsTheListTestDoes) {
  ASSERT_EQ(GetACP(), 932U);
  Api api;
  struct Pair {
    const char* entry;
    const char* path;
  } const pairs[] = {
      {"\x83\x41", "C:\\\x83\x41\\app.exe"},  // a double-byte character matches itself
      {"a", "C:\\\x83\x41.exe"},              // no trail byte is lowered into an 'a'
      {"\\", "C:\x83\\x.exe"},                // a trail byte that looks like '\' is no '\'
  };
  for (const Pair& p : pairs) {
    api.Q_SetProtect(1003, 0);
    ASSERT_EQ(api.InsertExceptProcess(p.entry), DRAVOLIN_OK);
    const ToolRun run = RunTool(std::string("explain \"") + p.path + "\" --json");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(Has(run.out, "\"except\":{\"listed\":true"), api.IsExceptProcess(p.path) == DRAVOLIN_LISTED)
        << p.entry << " in " << p.path << "\n"
        << run.out;
  }
  api.Q_SetProtect(1003, 0);
}

// A known sequence of changes from another process, each reported once and
// in order, with a timestamp.
TEST(Events, EveryChangeIsReportedOnceInOrder) {
  Api api;
  api.Q_SetProtect(1003, 0);
  api.SetDefaultProtect(0);
  AdminLogRecord* records[DRAVOLIN_ADMINLOG_RECORDS];
  int32_t count = 0;
  api.GetQAdminLog(records, &count);
  const auto self = GetCurrentProcessId();
  api.DelQAdminLog(static_cast<int32_t>(self), 0, nullptr, nullptr);
  HWND window = NewTestWindow(false);
  ASSERT_NE(window, nullptr);

  RunningTool events("events --json --interval 20 --for 30");
  ASSERT_TRUE(events.started());
  for (int i = 0; i < 200 && !Has(events.Peek(), "\"event\":\"watching\""); ++i) Sleep(50);
  ASSERT_TRUE(Has(events.Peek(), "\"event\":\"watching\"")) << events.Peek();

  const std::string pid = std::to_string(self);
  struct Step {
    std::function<void()> change;
    std::vector<std::string> reported;  // fragments of the lines it must give, in order
  };
  const std::vector<Step> steps = {
      {[&] { api.Q_SetPiece(77); }, {"\"setting-changed\",\"setting\":\"piece\",\"from\":0,\"to\":77"}},
      {[&] { api.InsertExceptProcess("events-test.exe"); },
       {"\"entry-inserted\",\"list\":\"except\",\"slot\":0,\"name\":\"events-test.exe\""}},
      {[&] { api.AddDepend(self, 5); },
       {"\"pid-registered\",\"pid\":" + pid, "\"key-added\",\"pid\":" + pid + ",\"key\":5"}},
      {[&] { api.Q_SetProtect(1005, 9); }, {"\"option-changed\",\"code\":1005,\"from\":0,\"to\":9"}},
      {[&] { api.QMVSetPolicy(1007, 3, nullptr); }, {"\"policy-changed\",\"code\":1007,\"to\":3"}},
      {[&] { api.AddQMVDepend(self); }, {"\"document-pid-registered\",\"pid\":" + pid}},
      {[&] { api.SetQAdminLog(static_cast<int32_t>(self), 3, "s", "m", "events-key", "n", "c", "l", nullptr); },
       {"\"log-stored\",\"record\":49,\"pid\":" + pid + ",\"key_number\":3,\"key_name\":\"events-key\""}},
      {[&] { api.AddDependHwnd(window); }, {"\"window-recorded\",\"slot\":0,\"kind\":2,\"pid\":" + pid}},
      {[&] { api.DelDependHwnd(window); }, {"\"window-removed\",\"slot\":0"}},
      {[&] { api.EarseExceptProcess("C:\\events-test.exe"); },
       {"\"entry-erased\",\"list\":\"except\",\"slot\":0,\"name\":\"events-test.exe\""}},
      {[&] { api.DelDepend(self, 0); }, {"\"pid-freed\",\"pid\":" + pid}},
      {[&] { api.DelQMVDepend(self); }, {"\"document-pid-freed\",\"pid\":" + pid}},
      {[&] { api.DelQAdminLog(static_cast<int32_t>(self), 0, nullptr, nullptr); },
       {"\"log-freed\",\"record\":49,\"pid\":" + pid}},
  };
  for (const Step& s : steps) {
    s.change();
    Sleep(300);  // many looks of the follower apart, even on a loaded machine
  }
  const std::string& last = steps.back().reported.back();
  for (int i = 0; i < 200 && !Has(events.Peek(), last); ++i) Sleep(50);
  const std::string output = events.Finish(0);
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = output.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(output.substr(at, end - at));
  std::size_t next = 0;
  for (const Step& s : steps) {
    for (const std::string& fragment : s.reported) {
      int seen = 0;
      std::size_t where = lines.size();
      for (std::size_t i = 0; i < lines.size(); ++i)
        if (Has(lines[i], fragment)) ++seen, where = std::min(where, i);
      EXPECT_EQ(seen, 1) << fragment << "\n" << output;
      EXPECT_GE(where, next) << "out of order: " << fragment << "\n" << output;
      if (where < lines.size()) {
        EXPECT_TRUE(Has(lines[where], "{\"format\":1,\"time\":\"")) << lines[where];
        next = where;
      }
    }
  }
  DestroyWindow(window);
  api.Q_SetProtect(1003, 0);
}

}  // namespace
}  // namespace wine_test
