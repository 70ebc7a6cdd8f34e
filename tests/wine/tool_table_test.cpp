// dravolinctl's command table decides: the keys `help` lists for a form are
// the keys its JSON prints; -h and --help anywhere before `--` show help and
// write nothing; and a write that no other process keeps says so, for the
// section it wrote.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "api.h"
#include "json_reader.h"
#include "tool_runner.h"

namespace wine_test {
namespace {

// The keys `help` lists for a form: the line after "  WORDS --json:".
std::vector<std::string> HelpKeys(const std::string& help, const std::string& form_words) {
  const std::string header = "  " + form_words + " --json:\n      ";
  const std::size_t at = help.find(header);
  if (at == std::string::npos) return {};
  const std::size_t begin = at + header.size();
  const std::string line = help.substr(begin, help.find('\n', begin) - begin);
  std::vector<std::string> keys;
  std::size_t from = 0;
  while (from <= line.size()) {
    const std::size_t comma = line.find(", ", from);
    keys.push_back(line.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
    if (comma == std::string::npos) break;
    from = comma + 2;
  }
  return keys;
}

std::string WithoutCarriageReturns(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

struct Documented {
  std::string invocation;  // without --json
  const char* form;        // the form's words, as help names it
  const char* word;        // the text of the form's <WORD> key, if it has one
};

// The keys of an object as printed, in order.
std::vector<std::string> KeysOf(const ctl::JsonValue& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.members) keys.push_back(key);
  return keys;
}

// The printed keys are the listed ones in the listed order, each listed key
// without "?" printed; a key with "?" may be left out.
void ExpectInListedOrder(const std::string& where, const std::vector<std::string>& listed,
                         const std::vector<std::string>& printed) {
  std::size_t at = 0;
  for (std::string key : listed) {
    const bool optional = key.back() == '?';
    if (optional) key.pop_back();
    if (at < printed.size() && printed[at] == key) {
      ++at;
    } else {
      EXPECT_TRUE(optional) << where << ": " << key << " listed, not printed where listed";
    }
  }
  EXPECT_EQ(at, printed.size()) << where << ": " << (at < printed.size() ? printed[at] : "")
                                << " printed, not listed there";
}

// Every key the JSON prints is listed, in order, and every key listed
// without "?" is printed; for an object listed with its members ("a.b"),
// its own keys are checked the same way.
void ExpectKeysAsListed(const Documented& d, const std::vector<std::string>& listed, const ctl::JsonValue& doc) {
  std::vector<std::string> top;
  std::vector<std::pair<std::string, std::vector<std::string>>> objects;  // in listed order
  for (std::string key : listed) {
    const std::size_t dot = key.find('.');
    if (dot == std::string::npos) {
      top.push_back(key.front() == '<' ? std::string(d.word) : key);
      continue;
    }
    const std::string object = key.substr(0, dot);
    if (objects.empty() || objects.back().first != object) objects.push_back({object, {}});
    objects.back().second.push_back(key.substr(dot + 1));
  }
  ExpectInListedOrder(d.invocation, top, KeysOf(doc));  // "format" first in both
  for (const auto& [object, members] : objects)
    ExpectInListedOrder(d.invocation + ": " + object, members, KeysOf(doc[object]));
}

TEST(ToolTable, TheKeysHelpListsAreTheKeysTheJsonPrints) {
  Api api;
  api.AttachAll();
  ASSERT_EQ(api.AddDepend(GetCurrentProcessId(), 3), DRAVOLIN_OK);
  const std::string self = std::to_string(GetCurrentProcessId());
  const Documented documented[] = {
      {"status", "status", nullptr},
      {"sections", "sections", nullptr},
      {"get domain", "get NAME", "domain"},
      {"get default-protect", "get NAME", "default_protect"},
      {"get image-path", "get NAME", "image_path"},
      {"owner show", "owner show", nullptr},
      {"owner test x", "owner test TEXT", nullptr},
      {"list except show", "list NAME show", "except"},
      {"list except test x", "list NAME test TEXT", nullptr},
      {"depend show", "depend show", nullptr},
      {"depend count", "depend count", nullptr},
      {"depend flag", "depend flag", nullptr},
      {"hwnd show", "hwnd show", nullptr},
      {"qmv show", "qmv show", nullptr},
      {"qmv flag 0", "qmv flag MODE", nullptr},
      {"policy list", "policy list", nullptr},
      {"policy get 1005", "policy get CODE", "1005"},
      {"policy get 0x3E8", "policy get CODE", "1000"},
      {"policy get 01001", "policy get CODE", "1001"},
      {"config-path", "config-path", nullptr},
      {"log list", "log list", nullptr},
      {"option list", "option list", nullptr},
      {"option get 1005", "option get CODE", "1005"},
      {"option get 0x3ED", "option get CODE", "1005"},
      {"manager", "manager", nullptr},
      {"explain " + self, "explain PID|PATH", nullptr},
      {"explain C:\\windows\\notepad.exe", "explain PID|PATH", nullptr},
      {"check", "check", nullptr},
      {"version", "version", nullptr},
  };
  for (const Documented& d : documented) {
    const std::string& command = d.invocation;
    const std::string name = command.substr(0, command.find(' '));
    const ToolRun help = RunTool("help " + name);
    const std::vector<std::string> listed = HelpKeys(WithoutCarriageReturns(help.out), d.form);
    ASSERT_FALSE(listed.empty()) << "help " << name << " lists no keys for " << d.form << "\n" << help.out;
    const ToolRun run = RunTool(command + " --json");
    ctl::JsonValue doc;
    std::string error;
    ASSERT_TRUE(ctl::ParseJson(run.out, &doc, &error)) << command << ": " << error << "\n" << run.out;
    ExpectKeysAsListed(d, listed, doc);
  }
  api.DelDepend(GetCurrentProcessId(), 0);
}

// -h and --help anywhere before `--` show the command's help and change
// nothing; after `--` they are texts like any other.
TEST(ToolTable, HelpFlagsAnywhereShowHelpAndWriteNothing) {
  Api api;
  api.AttachAll();
  ASSERT_EQ(api.SetDomain("before"), DRAVOLIN_OK);
  const char* const shown[] = {"set domain -h",           "set domain --help", "list except insert -h",
                               "list except -h insert x", "log add 1 2 -h c",  "depend --help add 1 2"};
  for (const char* command : shown) {
    const ToolRun run = RunTool(command);
    EXPECT_EQ(run.exit_code, 0) << command << "\n" << run.err;
    EXPECT_NE(run.out.find("usage:"), std::string::npos) << command << "\n" << run.out;
    EXPECT_EQ(run.err, "") << command;
  }
  char domain[260] = "";
  api.GetDomain(domain);
  EXPECT_STREQ(domain, "before");
  EXPECT_EQ(api.IsExceptProcess("-h"), DRAVOLIN_NOT_LISTED) << "an -h was stored as data";
  const ToolRun data = RunTool("set domain -- -h");
  EXPECT_EQ(data.exit_code, 0) << data.err;
  api.GetDomain(domain);
  EXPECT_STREQ(domain, "-h");
  api.SetDomain("");
}

// With a protected application holding the main section only, each write
// to another section says that its value ends with the command, naming the
// section and `hold`; a write to the main section says nothing.
TEST(ToolTable, AWriteToASectionNoOtherProcessHoldsSaysSo) {
  for (const char* section : {DRAVOLIN_EXCEPT_SECTION_NAME, DRAVOLIN_QMV_SECTION_NAME, DRAVOLIN_ADMINLOG_SECTION_NAME})
    ASSERT_FALSE(SectionExists(section)) << "another process holds " << section;
  // A section no process holds has no writer lock either.
  const ToolRun none = RunTool("sections --json");
  for (const char* key : {"except", "qmv", "adminlog"})
    EXPECT_NE(none.out.find("\"" + std::string(key) + "\":{\"exists\":false,\"writer_lock\":\"none\"}"),
              std::string::npos)
        << none.out;
  const std::string held = EventName("app.held"), done = EventName("app.done");
  Event held_event(held), done_event(done);
  Child app("attach signal " + held + " wait " + done);
  ASSERT_TRUE(held_event.WaitFor());
  struct Write {
    const char* command;
    const char* section;  // the section that ends with it, or null when another process holds it
  };
  const Write writes[] = {
      {"policy set 1005 7", "qmv"},
      {"config-path C:\\qmv.ini", "qmv"},
      {"qmv add 4244", "qmv"},
      {"list qmv-process insert protected.exe", "qmv"},
      {"list qmv-document insert secret.docx", "qmv"},
      {"list inject insert helper.exe", "except"},
      {"list clipboard insert clip.exe", "except"},
      {"log add 1 2 name code", "adminlog"},
      {"set domain corp.example", nullptr},
      {"depend add 4245 1", nullptr},
      {"list except insert kept.exe", nullptr},
      {"option set 1005 2", nullptr},
      {"option set 1003 0 --confirm", "qmv"},
  };
  for (const Write& w : writes) {
    const ToolRun run = RunTool(w.command);
    EXPECT_EQ(run.exit_code, 0) << w.command << "\n" << run.err;
    if (w.section == nullptr) {
      EXPECT_EQ(run.err.find("note:"), std::string::npos) << w.command << "\n" << run.err;
    } else {
      const std::string note = std::string("no other process holds the ") + w.section + " section";
      EXPECT_NE(run.err.find(note), std::string::npos) << w.command << "\n" << run.err;
      EXPECT_NE(run.err.find("dravolinctl hold"), std::string::npos) << w.command;
    }
  }
  done_event.Set();
  EXPECT_EQ(app.Wait(), 0);
}

}  // namespace
}  // namespace wine_test
