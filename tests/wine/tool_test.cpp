// dravolinctl as an operator meets it: a table of commands with their exit
// codes, output and messages, the JSON of status, and the version shown.
#include <string>
#include <vector>

#include "api.h"
#include "dravolin/version.h"
#include "manager_harness.h"
#include "platform/win32/win32_handles.h"
#include "tool_runner.h"

namespace wine_test {
namespace {

// Runs dravolinctl as a child process through RunTool and compares its exit code and fragments of
// its captured output with fixed expectations. Where state must last from one command to the next,
// the test first creates an Api and calls AttachAll, so that this process keeps the shared
// sections alive between the short-lived children. The long case table is really one script: its
// rows run from top to bottom, and later rows read what earlier rows stored.
// AWriteThatNobodyKeepsSaysSo needs the reverse, sections that nobody holds, and skips itself when
// it finds them present.
struct ToolCase {
  std::string arguments;
  int exit_code;
  const char* in_output;  // a text the output (stdout and stderr) must hold, or null
};

// The one exit-code rule: 0 success (a test: listed), 1 the library answered
// failure (a test: not listed), 2 a usage error that calls nothing.
TEST(Tool, CommandsAnswerWithTheirExitCodesAndSayWhy) {
  Api api;
  api.AttachAll();  // the state outlives each command
  api.QMVSetConfigFilePath("");
  api.SetDomain("");
  const std::string long_domain(300, 'd');
  const std::string long_path(2100, 'p');
  const std::string long_key(300, 'k');
  const std::vector<ToolCase> cases = {
      {"--version", 0, DRAVOLIN_VERSION_STRING},
      {"version --json", 0, "\"dravolinctl\":\"" DRAVOLIN_VERSION_STRING "\""},
      {"--help", 0, "usage: dravolinctl COMMAND"},
      {"-h", 0, "Exit codes"},
      {"help set", 0, "dravolinctl set NAME VALUE"},
      {"help explain", 0, "dravolinctl explain PID|PATH [--document NAME]"},
      {"explain", 2, "dravolinctl explain PID|PATH"},
      {"explain 4 --document", 2, "--document needs a value: NAME"},
      {"help events", 0, "dravolinctl events [--interval MS] [--for SECONDS]"},
      {"events --interval 0", 2, "interval"},
      {"events --for x", 2, "not a valid duration"},
      {"set --help", 0, "dravolinctl set NAME VALUE"},
      {"frobnicate", 2, "unknown command \"frobnicate\""},
      {"help frobnicate", 2, "unknown command"},
      {"set piece abc", 2, "\"abc\" is not a valid piece"},
      {"set piece 99999999999", 2, "is not a valid piece"},
      {"set piece 12x", 2, "is not a valid piece"},
      {"set colour 5", 2, "the settings are: piece default-protect domain image-path clipboard-owner"},
      {"set piece", 2, "dravolinctl set NAME VALUE"},
      {"depend add abc 7", 2, "\"abc\" is not a valid process id"},
      {"depend add -5 7", 2, "is not a valid process id"},
      {"dump abc 4", 2, "\"abc\" is not a valid offset"},
      {"dump 425940 8", 2, "outside the main section"},
      {"option set 2000 5", 2, "not a valid option code (1000 to 1020"},
      {"option set 1003 0", 2, "Repeat with --confirm"},
      {"dump 425943 1", 0, "00067fd7  00"},
      {"dump 425928 16", 0, "00067fc8 "},
      {"dump 425944 1", 2, "not a valid offset"},
      {"dump 425943 2", 2, "outside the main section"},
      {"policy get 999", 2, "not a valid policy code (1000 to 1016"},
      {"list nosuch show", 2, "the lists are: except inject clipboard qmv-process qmv-document"},
      {"hwnd add zz", 2, "is not a valid window handle"},
      {"set piece 42", 0, "piece = 42"},
      {"get piece", 0, "42"},
      {"get piece --json", 0, "{\"format\":1,\"piece\":42}"},
      {"set domain " + long_domain, 1, "refused: domain holds at most 259 bytes, and this text has 300 bytes"},
      {"set domain corp.example", 0, nullptr},
      {"get domain", 0, "corp.example"},
      {"config-path " + long_path, 1, "at most 2047 bytes, and this path has 2100 bytes"},
      {"config-path C:\\qmv.ini", 0, nullptr},
      {"config-path --json", 0, "\"config_path\":\"C:\\\\qmv.ini\""},
      {"list except test C:\\notepad.exe", 1, nullptr},
      {"list except insert notepad.exe", 0, "inserted"},
      {"list except insert C:\\windows\\notepad.exe", 0, "already covered"},
      {"list except test C:\\WINDOWS\\NOTEPAD.EXE", 0, nullptr},
      {"list except test C:\\calc.exe --json", 1, "{\"format\":1,\"listed\":false}"},
      {"list except erase notepad", 0, "nothing erased"},
      {"list except erase C:\\notepad.exe", 0, "erased slot 0 \"notepad.exe\""},
      {"list except show --json", 0, "\"entries\":[{\"slot\":0,\"erased\":true}]"},
      {"list except show", 0, "slot=0 erased=yes"},
      {"release", 0, "no hold was in place: nothing to end"},
      {"list qmv-document show --json", 0, "\"entries\":[]"},
      {"hwnd add 0", 1, "a null window handle"},
      {"log add 1 2 " + long_key + " C", 1, "answered -1"},
      {"owner test anything", 1, nullptr},
      {"policy set 1005 -7", 0, nullptr},
      {"policy get 1005", 0, "-7"},
      {"option set 1005 3", 0, "1005 set to 3"},
      {"option get 1005 --json", 0, "{\"format\":1,\"1005\":3}"},
      {"depend add 4242 7", 0, "registered 4242 with key 7"},
      {"depend add 4242 9", 0, nullptr},
      {"depend del 4242 7", 0, "stays registered"},
      {"depend show --json", 0, "\"keys\":[9]"},
      {"depend del 4242 0", 0, "is not registered"},
      {"qmv add 4243", 0, nullptr},
      {"qmv show --json", 0, "\"pid\":4243"},
      {"check", 0, "broken:"},
      {"check --repair --json", 0, "\"repaired\":true"},
      {"sections --json", 0, "\"writer_lock\""},
      {"close-map", 0, "released"},
  };
  int checked = 0;
  for (const ToolCase& c : cases) {
    const ToolRun run = RunTool(c.arguments);
    const std::string all = run.out + run.err;
    EXPECT_EQ(run.exit_code, c.exit_code) << c.arguments << "\n" << all;
    if (c.in_output != nullptr) {
      EXPECT_NE(all.find(c.in_output), std::string::npos) << c.arguments << "\n" << all;
    }
    ++checked;
  }
  std::printf("dravolinctl: %d commands checked\n", checked);
}

// The command table: each command line is checked against the forms of its
// command before anything runs; a flag the form does not take, an unknown
// flag, verb or command are usage errors that say what is wrong (with the
// nearest valid word) on stderr and print nothing on stdout; `--` lets a
// text begin with two dashes; `help COMMAND` shows every form, the output
// and an example.
TEST(Tool, TheCommandTableChecksEveryInvocation) {
  Api api;
  api.AttachAll();
  struct Case {
    const char* arguments;
    int exit_code;
    bool on_stdout;  // where the text stands; the other stream stays empty for a usage error
    const char* text;
  };
  const Case cases[] = {
      {"set piece 5 --json", 2, false, "'set' does not take --json"},
      {"set piece 3 --repair", 2, false, "does not take --repair"},
      {"status --confirm", 2, false, "'status' does not take --confirm"},
      {"option set 1005 1 --json", 2, false, "does not take --json"},
      {"list except insert x.exe --json", 2, false, "does not take --json"},
      {"check --repiar", 2, false, "unknown option \"--repiar\" (did you mean '--repair'?)"},
      {"status --jsno", 2, false, "(did you mean '--json'?)"},
      {"depend dle 1 2", 2, false, "unknown verb \"dle\" for 'depend' (did you mean 'del'?)"},
      {"list except shwo", 2, false, "unknown verb \"shwo\" for 'list' (did you mean 'show'?)"},
      {"stauts", 2, false, "unknown command \"stauts\" (did you mean 'status'?)"},
      {"lsit", 2, false, "(did you mean 'list'?)"},
      {"config-path --for 5", 2, false, "'config-path' does not take --for"},
      {"set domain --interval 5", 2, false, "'set' does not take --interval"},
      {"events --for 4294967296", 2, false, "not a valid duration (0 to 4294967295"},
      {"hold 4294967", 2, false, "not a valid number of seconds (1 to 4294966"},
      {"depend add 1", 2, false, "dravolinctl depend add PID KEY"},
      // A word that begins with a dash is data only after `--`.
      {"list except insert -j", 2, false, "unknown option \"-j\"; a text that begins with a dash goes after `--`"},
      {"set domain -x", 2, false, "unknown option \"-x\""},
      {"explain -j", 2, false, "unknown option \"-j\""},
      // -h and --help in front are `help`, with its one unknown-command answer.
      {"-h NOSUCH", 2, false, "unknown command \"NOSUCH\""},
      {"--help NOSUCH", 2, false, "unknown command \"NOSUCH\""},
      {"-h", 0, true, "dravolinctl help COMMAND"},
      // Numbers: decimal (leading zeros too) or 0x / 0X hexadecimal.
      {"dump 010 1", 0, true, "0000000a  00"},
      {"dump 08 1", 0, true, "00000008  00"},
      {"dump 0x10 1", 0, true, "00000010  00"},
      {"dump 0X1f 1", 0, true, "0000001f  00"},
      {"dump -0 1", 0, true, "00000000  00"},
      {"dump +5 1", 2, false, "\"+5\" is not a valid offset"},
      {"dump 1e3 1", 2, false, "\"1e3\" is not a valid offset"},
      {"dump 0b1 1", 2, false, "\"0b1\" is not a valid offset"},
      {"dump 0o7 1", 2, false, "\"0o7\" is not a valid offset"},
      {"list except insert -- --json", 0, true, "inserted"},
      {"list except test -- --json", 0, true, "listed"},
      {"list except erase -- --json", 0, true, "erased"},
      {"check --repair --json", 0, true, "\"repaired\":true"},
      {"depend show --json", 0, true, "\"protected_processes\""},
      {"help depend", 0, true, "dravolinctl depend del PID KEY"},
      {"help depend", 0, true, "example: dravolinctl depend add 4242 7"},
      {"help events", 0, true, "one JSON line each"},
      {"help list", 0, true, "list NAME show --json:"},
      {"help list", 0, true, "format, <NAME>"},
      {"help status", 0, true, "format, summary, taken, version"},
      {"help explain", 0, true, "explain.verdict, explain.rule"},
      {"help depend", 0, true, "protected_processes.stored_protect_count"},
      {"help option", 0, true, "option set CODE VALUE [--confirm]"},
  };
  for (const Case& c : cases) {
    const ToolRun run = RunTool(c.arguments);
    EXPECT_EQ(run.exit_code, c.exit_code) << c.arguments << "\n" << run.out << run.err;
    const std::string& where = c.on_stdout ? run.out : run.err;
    EXPECT_NE(where.find(c.text), std::string::npos)
        << c.arguments << "\nstdout: " << run.out << "\nstderr: " << run.err;
    if (c.exit_code == 2) {
      EXPECT_EQ(run.out, "") << c.arguments << ": a usage error prints nothing on stdout";
    }
  }
}

// The answer an operator looks for comes first: explain's verdict and its
// rule, status's summary, the manager's verdict; a bare image name is
// explained for each running process of that image, or refused.
TEST(Tool, VerdictsComeFirst) {
  Api api;
  api.AttachAll();
  ASSERT_EQ(api.AddDepend(GetCurrentProcessId(), 1), DRAVOLIN_OK);
  const ToolRun path = RunTool("explain C:\\windows\\notepad.exe --json");
  EXPECT_EQ(path.out.find("{\"format\":1,\"explain\":{\"verdict\":\"protected\",\"rule\":"), 0u) << path.out;
  const ToolRun text = RunTool("explain C:\\windows\\notepad.exe");
  EXPECT_EQ(text.out.find("explain:"), 0u) << text.out;
  EXPECT_LT(text.out.find("verdict:"), text.out.find("pid:")) << text.out;
  const std::string ready = EventName("verdict.ready"), done = EventName("verdict.done");
  Event ready_event(ready), done_event(done);
  Child child("signal " + ready + " wait " + done);
  ASSERT_TRUE(ready_event.WaitFor());
  const ToolRun bare = RunTool("explain dravolin_child.exe --json");
  EXPECT_EQ(bare.exit_code, 0) << bare.err;
  EXPECT_NE(bare.out.find("\"pid\":" + std::to_string(child.pid())), std::string::npos) << bare.out;
  done_event.Set();
  const ToolRun unknown = RunTool("explain no-such-image.exe");
  EXPECT_EQ(unknown.exit_code, 1);
  EXPECT_NE(unknown.err.find("is a bare name"), std::string::npos) << unknown.err;
  const ToolRun status = RunTool("status");
  EXPECT_EQ(status.out.find("summary:"), 0u) << status.out.substr(0, 300);
  EXPECT_LT(status.out.find("protected_processes:"), status.out.find("version:")) << status.out.substr(0, 300);
  EXPECT_NE(status.out.find("stored_protect_count:"), std::string::npos);
  const ToolRun manager = RunTool("manager --json");
  EXPECT_NE(manager.out.find("\"manager\":{\"verdict\":\"present beside the library"), std::string::npos)
      << manager.out;
  ASSERT_EQ(api.DelDepend(GetCurrentProcessId(), 0), DRAVOLIN_NOT_REGISTERED);
}

TEST(Tool, StatusAsJsonHoldsEveryFamilyOfTheSharedState) {
  Api api;
  api.AttachAll();
  api.InsertInjectExceptProcess("inject.exe");
  const int32_t values[6] = {1, 2, 3, 4, 5, 6};
  api.SetQAdminLog(static_cast<int32_t>(GetCurrentProcessId()), 5, "s", "m", "key\"quoted\\", "n", "c", "l", values);
  const ToolRun run = RunTool("status --json");
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::string& json = run.out;
  // This has to stop the test, since front() on an empty string is undefined.
  ASSERT_FALSE(json.empty());
  EXPECT_EQ(json.front(), '{');
  // Each name is looked for anywhere in the text; where it is nested is not checked.
  for (const char* key : {"\"version\":",
                          "\"library_version\":",
                          "\"sections\":",
                          "\"main\":",
                          "\"writer_lock\":",
                          "\"settings\":",
                          "\"piece\":",
                          "\"owners\":",
                          "\"lists\":",
                          "\"except\":",
                          "\"inject\":",
                          "\"clipboard\":",
                          "\"qmv-process\":",
                          "\"qmv-document\":",
                          "\"protected_processes\":",
                          "\"windows\":",
                          "\"document_protection\":",
                          "\"config_path\":",
                          "\"policies\":",
                          "\"options\":",
                          "\"1012\":",
                          "\"admin_log\":",
                          "\"records\":",
                          "\"values\":[1,2,3,4,5,6]",
                          "\"name\":\"inject.exe\"",
                          "\"key_name\":\"key\\\"quoted\\\\\""})
    EXPECT_NE(json.find(key), std::string::npos) << key;
  // Balanced, outside strings: a document a parser takes.
  int depth = 0;
  bool in_string = false;
  // Walks the text once, counting open braces and brackets in one depth: {"a":[1]} goes 1, 2, 1,
  // 0.
  for (std::size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (in_string) {
      // A backslash takes the next character with it, so an escaped quote does not end the string.
      // In key\"quoted\\" the first pair is skipped, then the doubled backslash, and only the last
      // quote closes it.
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
      // Braces and brackets within a string are text and must not move the depth.
      continue;
    }
    if (c == '"') in_string = true;
    if (c == '{' || c == '[') ++depth;
    if (c == '}' || c == ']') --depth;
    // A closer without an opener is caught where it stands; the final count alone would miss "}{",
    // which also ends at 0.
    ASSERT_GE(depth, 0);
  }
  EXPECT_EQ(depth, 0);
  EXPECT_FALSE(in_string);
}

TEST(Tool, AWriteThatNobodyKeepsSaysSo) {
  // Opens the section without creating it, so the probe itself cannot become the holder. A named
  // section lives only as long as something has it open.
  const dravolin::win32::UniqueHandle held(OpenFileMappingA(FILE_MAP_READ, FALSE, DRAVOLIN_MAIN_SECTION_NAME));
  if (held) GTEST_SKIP() << "another process (or an earlier test here) holds the sections";
  const ToolRun run = RunTool("set piece 5");
  // The write succeeds, hence 0, but the value goes when the tool exits. The hint on stderr names
  // the command that would keep it.
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_NE(run.err.find("dravolinctl hold"), std::string::npos) << run.err;
}

// The tool reads version resources with the library's own reader, so it
// picks the translation of the user's language: the German one here.
TEST(LocaleGerman, ToolShowsTheManagerVersionOfTheUsersLanguage) {
  Sandbox box("tool-lang", Sandbox::With::kManager);
  box.Add("dravolinctl.exe", "dravolinctl.exe");
  // The fixture is placed beside the tool under the name of the manager's local copy, which is
  // what local_version reports on.
  box.Add("fixture_english_then_german.exe", DRAVOLIN_MANAGER_LOCAL_COPY);
  // The second argument starts the copy in the sandbox; by default RunTool would take the one in
  // the build directory, away from this fixture.
  const ToolRun run = RunTool("manager --json", box.dir() + "\\dravolinctl.exe");
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.out.find("\"local_version\":\"9.0\""), std::string::npos) << run.out;
}

}  // namespace
}  // namespace wine_test
