// The tool's command table and dispatcher without Wine: a command line
// reaches one form's function with its values bound by name, or is refused
// as a usage error before anything runs; numbers are decimal or
// 0x-hexadecimal and nothing else; help and the unknown-command answer are
// the same by every way of asking.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli.h"
#include "command_table.h"
#include "tool_stubs.h"

namespace ctl {
namespace {

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

int Dispatched(const std::vector<std::string>& words, int exit_code = 0) {
  stub::Reset(exit_code);
  return Dispatch(words);
}
int Dispatched(const std::string& line) { return Dispatched(Words(line)); }

struct Reached {
  const char* line;
  const char* function;
  const char* values;
};

TEST(ToolDispatch, ACommandLineReachesItsFormWithItsValuesByName) {
  const Reached rows[] = {
      {"depend add 010 7", "AddDependCommand", "pid=10 key=7"},
      {"depend add 0x10 -7", "AddDependCommand", "pid=16 key=-7"},
      {"depend del 4242 0", "DelDependCommand", "pid=4242 key=0"},
      {"dump 0X1f 08", "Dump", "offset=31 length=8"},
      {"hwnd add 0x10062", "AddHwnd", "window=65634"},
      {"qmv flag -1 --json", "FlagQmv", "mode=-1 json=yes"},
      {"policy get 0x3E8", "GetPolicy", "code=1000 json=no"},
      {"policy set 1005 -- -7", "SetPolicy", "code=1005 value='-7'"},
      {"option set 1003 0 --confirm", "SetOption", "code=1003 value=0 confirm=yes"},
      {"get default-protect --json", "GetSetting", "name='default-protect' json=yes"},
      {"set domain -- -x", "SetSetting", "name='domain' value='-x'"},
      {"list except insert -- -j", "InsertList", "list='except' text='-j' json=no"},
      {"list qmv-document test a.docx --json", "TestList", "list='qmv-document' text='a.docx' json=yes"},
      {"list inject erase -- --", "EraseList", "list='inject' text='--' json=no"},
      {"log add 4 7 session WIN", "AddLog", "pid=4 key=7 name='session' code='WIN'"},
      {"log add 4 7 session WIN text", "AddLog", "pid=4 key=7 name='session' code='WIN' text='text'"},
      {"log del -4 7", "DelLog", "pid=-4 key=7"},
      {"log del 4 7 session WIN", "DelLogKey", "pid=4 key=7 name='session' code='WIN'"},
      {"explain --document s.docx C:\\a.exe --json", "Explain", "subject='C:\\a.exe' document='s.docx' json=yes"},
      {"events --for 5 --interval 010", "Events", "interval_ms=10 seconds=5 json=no"},
      {"events", "Events", "json=no"},
      {"diff a.json", "Diff", "from='a.json' json=no"},
      {"diff a.json b.json --json", "Diff", "from='a.json' to='b.json' json=yes"},
      {"check --json --repair", "Check", "repair=yes json=yes"},
      {"hold", "Hold", ""},
      {"hold 600", "Hold", "seconds=600"},
      {"release", "Release", ""},
      {"--version", "Version", "json=no"},
      {"depend show --json", "ShowProtected", ""},
      {"log", "ShowLog", ""},
  };
  for (const Reached& r : rows) {
    EXPECT_EQ(Dispatched(r.line), kExitOk) << r.line << "\n" << stub::err;
    EXPECT_EQ(stub::ran.calls, 1) << r.line;
    EXPECT_EQ(stub::ran.function, r.function) << r.line;
    EXPECT_EQ(stub::ran.values, r.values) << r.line;
    EXPECT_EQ(stub::err, "") << r.line;
  }
  // The function's answer is the exit code.
  EXPECT_EQ(Dispatched(Words("depend count"), kExitFailed), kExitFailed);
}

struct Refused {
  const char* line;
  const char* message;  // a part of what stderr says
};

// Nothing runs, stdout stays empty, and stderr says what is wrong.
TEST(ToolDispatch, AWrongCommandLineRunsNothingAndSaysWhy) {
  const Refused rows[] = {
      {"list except insert -j", "unknown option \"-j\"; a text that begins with a dash goes after `--`"},
      {"set domain -x", "unknown option \"-x\""},
      {"explain -j", "unknown option \"-j\""},
      {"depend add -- -5 7", "\"-5\" is not a valid process id"},
      {"dump +5 1", "\"+5\" is not a valid offset"},
      {"dump 0o7 1", "\"0o7\" is not a valid offset"},
      {"dump 1e3 1", "\"1e3\" is not a valid offset"},
      {"dump 0x 1", "\"0x\" is not a valid offset"},
      {"dump 0x-1 1", "\"0x-1\" is not a valid offset"},
      {"dump 1 0", "\"0\" is not a valid length"},
      {"dump 425944 1", "not a valid offset"},
      {"depend add 4294967296 1", "not a valid process id (0 to 4294967295"},
      {"depend add 1 2147483648", "not a valid key"},
      {"depend add 1 -2147483649", "not a valid key"},
      {"policy get 1017", "not a valid policy code (1000 to 1016"},
      {"policy get 999", "not a valid policy code"},
      {"option get 1021", "not a valid option code (1000 to 1020"},
      {"hold 4294967", "not a valid number of seconds (1 to 4294966"},
      {"hold 0", "not a valid number of seconds"},
      {"events --interval 0", "not a valid interval (1 to 3600000"},
      {"events --interval 3600001", "not a valid interval"},
      {"events --for", "--for needs a value"},
      {"set piece 5 --json", "'set' does not take --json"},
      {"depend add 1 2 --json", "'depend add PID KEY' does not take --json"},
      {"check --repiar", "(did you mean '--repair'?)"},
      {"depend dle 1 2", "unknown verb \"dle\" for 'depend' (did you mean 'del'?)"},
      {"list nosuch show", "unknown list \"nosuch\""},
      {"get colour", "unknown setting \"colour\""},
      {"depend add 1", "wrong number of arguments for 'depend'"},
      {"log del 1 2 3", "wrong number of arguments for 'log'"},
      {"stauts", "unknown command \"stauts\" (did you mean 'status'?)"},
      {"-h NOSUCH", "unknown command \"NOSUCH\""},
      {"--help NOSUCH", "unknown command \"NOSUCH\""},
      {"help NOSUCH", "unknown command \"NOSUCH\""},
      {"-x", "unknown command \"-x\""},
  };
  for (const Refused& r : rows) {
    EXPECT_EQ(Dispatched(r.line), kExitUsage) << r.line;
    EXPECT_EQ(stub::ran.calls, 0) << r.line << " ran " << stub::ran.function;
    EXPECT_EQ(stub::out, "") << r.line;
    EXPECT_NE(stub::err.find(r.message), std::string::npos) << r.line << "\n" << stub::err;
  }
}

struct Number {
  const char* text;
  std::int64_t min, max;
  bool read;
  std::int64_t value;
};

TEST(ToolDispatch, ANumberIsDecimalOrHexadecimalAndWithinItsRange) {
  constexpr std::int64_t kU32 = UINT32_MAX;
  const Number rows[] = {
      {"010", 0, kU32, true, 10},
      {"08", 0, kU32, true, 8},
      {"0009", 0, kU32, true, 9},
      {"0x10", 0, kU32, true, 16},
      {"0X1f", 0, kU32, true, 31},
      {"0xFFFFFFFF", 0, kU32, true, kU32},
      {"0x100000000", 0, kU32, false, 0},
      {"4294967295", 0, kU32, true, kU32},
      {"4294967296", 0, kU32, false, 0},
      {"-0", 0, kU32, true, 0},
      {"-1", 0, kU32, false, 0},
      {"-2147483648", INT32_MIN, INT32_MAX, true, INT32_MIN},
      {"-2147483649", INT32_MIN, INT32_MAX, false, 0},
      {"2147483648", INT32_MIN, INT32_MAX, false, 0},
      {"-0x80000000", INT32_MIN, INT32_MAX, true, INT32_MIN},
      {"9223372036854775807", INT64_MIN, INT64_MAX, true, INT64_MAX},
      {"9223372036854775808", INT64_MIN, INT64_MAX, false, 0},
      {"-9223372036854775808", INT64_MIN, INT64_MAX, true, INT64_MIN},
      {"99999999999999999999999", INT64_MIN, INT64_MAX, false, 0},
      {"+5", 0, kU32, false, 0},
      {"1e3", 0, kU32, false, 0},
      {"0b1", 0, kU32, false, 0},
      {"0o7", 0, kU32, false, 0},
      {"0x", 0, kU32, false, 0},
      {"0x-1", INT32_MIN, INT32_MAX, false, 0},
      {"--1", INT32_MIN, INT32_MAX, false, 0},
      {"-", INT32_MIN, INT32_MAX, false, 0},
      {"", 0, kU32, false, 0},
      {" 5", 0, kU32, false, 0},
      {"5 ", 0, kU32, false, 0},
      {"1.0", 0, kU32, false, 0},
      {"0x1g", 0, kU32, false, 0},
      {"１", 0, kU32, false, 0},  // a full-width digit
  };
  for (const Number& n : rows) {
    std::int64_t value = -12345;
    EXPECT_EQ(ParseNumberInRange(n.text, n.min, n.max, &value), n.read) << "'" << n.text << "'";
    EXPECT_EQ(value, n.read ? n.value : -12345) << "'" << n.text << "'";
  }
}

// Each way of asking for help shows the same text, and an unknown command
// gets the one answer, with its exit code, by each of them.
TEST(ToolDispatch, HelpAndTheUnknownCommandAnswerAreTheSameByEveryWay) {
  for (const CommandRow& row : CommandTable()) {
    const std::string name = row.name;
    ASSERT_EQ(Dispatched("help " + name), kExitOk);
    const std::string help = stub::out;
    EXPECT_EQ(stub::ran.calls, 0) << name;
    for (const std::string& other : {"-h " + name, "--help " + name, name + " -h", name + " --help"}) {
      EXPECT_EQ(Dispatched(other), kExitOk) << other;
      EXPECT_EQ(stub::out, help) << other;
      EXPECT_EQ(stub::ran.calls, 0) << other;
    }
    for (const Form& form : row.forms) EXPECT_NE(help.find(FormUsage(row, form)), std::string::npos) << name;
  }
  EXPECT_EQ(Dispatched("help NOSUCH"), kExitUsage);
  const std::string answer = stub::err;
  for (const char* line : {"-h NOSUCH", "--help NOSUCH", "NOSUCH", "NOSUCH -h"}) {
    EXPECT_EQ(Dispatched(line), kExitUsage) << line;
    EXPECT_EQ(stub::err, answer) << line;
  }
  // After `--`, -h is a text.
  EXPECT_EQ(Dispatched("set domain -- -h"), kExitOk);
  EXPECT_EQ(stub::ran.values, "name='domain' value='-h'");
  EXPECT_EQ(Dispatched(std::vector<std::string>{}), kExitOk);
  EXPECT_NE(stub::out.find("usage: dravolinctl COMMAND"), std::string::npos);
}

// The words of a shell command line: double quotes group, and the line
// ends at a redirection or a second command.
std::vector<std::string> ShellWords(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, any = false;
  for (const char c : line) {
    if (c == '"') {
      quoted = !quoted, any = true;
    } else if (c == ' ' && !quoted) {
      if (any) words.push_back(word);
      word.clear(), any = false;
    } else {
      word += c, any = true;
    }
  }
  if (any) words.push_back(word);
  for (std::size_t i = 0; i < words.size(); ++i)
    if (words[i] == ">" || words[i] == "&&") words.resize(i);
  return words;
}

// The example help shows for each command is a command line that runs.
TEST(ToolDispatch, EveryExampleRuns) {
  for (const CommandRow& row : CommandTable()) {
    std::vector<std::string> words = ShellWords(row.example);
    ASSERT_FALSE(words.empty()) << row.example;
    ASSERT_EQ(words[0], "dravolinctl") << row.example;
    words.erase(words.begin());
    EXPECT_EQ(Dispatched(words), kExitOk) << row.example << "\n" << stub::err;
    EXPECT_EQ(stub::ran.calls + (words[0] == "help" ? 1 : 0), 1) << row.example;
  }
}

// Lines made at random from the table's own words, numbers, dashes and
// typos: each either runs one function, shows help, or is refused with
// nothing run and nothing on stdout.
TEST(ToolDispatch, RandomCommandLinesRunOneFunctionOrNone) {
  std::vector<std::string> vocabulary = {"--", "-",   "-h",   "--help", "-j",         "-1",
                                         "0",  "010", "0x10", "0x",     "4294967296", "-2147483649",
                                         "+5", "",    "x",    "--jsno", "\xE9"};
  for (const CommandRow& row : CommandTable()) {
    vocabulary.emplace_back(row.name);
    for (const Form& form : row.forms) {
      for (const Word& w : form.words) {
        vocabulary.emplace_back(w.name);
        for (const std::string& c : w.choices) vocabulary.push_back(c);
        if (w.kind != WordKind::kVerb && w.kind != WordKind::kText && w.kind != WordKind::kChoice) {
          vocabulary.push_back(std::to_string(w.min));
          vocabulary.push_back(std::to_string(w.max));
          if (w.max < INT64_MAX) vocabulary.push_back(std::to_string(w.max + 1));
        }
      }
      for (const OptionDef& o : form.options) vocabulary.emplace_back(o.name);
    }
  }
  std::mt19937 random(20270105);
  int ran = 0, refused = 0, helped = 0;
  for (int i = 0; i < 20000; ++i) {
    std::vector<std::string> line;
    const int n = static_cast<int>(random() % 7);
    for (int k = 0; k < n; ++k) line.push_back(vocabulary[random() % vocabulary.size()]);
    const int code = Dispatched(line, 7);
    std::string shown;
    for (const std::string& w : line) shown += "[" + w + "]";
    if (stub::ran.calls != 0) {
      ++ran;  // a function answers 7; a part of `status` shown alone answers 0
      EXPECT_EQ(stub::ran.calls, 1) << shown;
      EXPECT_TRUE(code == 7 || (code == kExitOk && stub::ran.function.rfind("Show", 0) == 0)) << shown;
    } else if (code == kExitUsage) {
      ++refused;
      EXPECT_EQ(stub::out, "") << shown;
      EXPECT_EQ(stub::err.rfind("dravolinctl: ", 0), 0u) << shown;
    } else {
      ++helped;
      EXPECT_EQ(code, kExitOk) << shown;
      EXPECT_NE(stub::out.find("usage:"), std::string::npos) << shown;
    }
  }
  EXPECT_GT(ran, 100);
  EXPECT_GT(refused, 100);
  EXPECT_GT(helped, 100);
}

}  // namespace
}  // namespace ctl
