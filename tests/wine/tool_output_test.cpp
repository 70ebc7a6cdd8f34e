// dravolinctl as a guest of the shared state: its looks write nothing, what
// other processes wrote reaches the terminal escaped, and a follower ends
// once its reader has gone.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "api.h"
#include "tool_runner.h"
#include "writer_locks.h"

namespace wine_test {
namespace {

using Bytes = std::vector<unsigned char>;

Bytes Snapshot(const Views& v) { return v.Snapshot(); }

// Every command that only looks, against writer locks whose holder died
// and a broken invariant: afterwards each lock is still abandoned and no
// byte of any section has changed.
TEST(ToolLooks, ReadOnlyCommandsLeaveAbandonedLocksAndEveryByteAsTheyWere) {
  Api api;
  api.AttachAll();
  Views v;
  ASSERT_TRUE(v.ok());
  // A write of each section: this process then holds each writer lock's
  // handle, so that the locks outlive their holder below.
  ASSERT_EQ(api.InsertExceptProcess("looked-at.exe"), DRAVOLIN_OK);
  ASSERT_EQ(api.AddDepend(GetCurrentProcessId(), 4), DRAVOLIN_OK);
  ASSERT_EQ(api.InsertInjectExceptProcess("injected.exe"), DRAVOLIN_OK);
  ASSERT_EQ(api.AddQMVDepend(GetCurrentProcessId()), DRAVOLIN_OK);
  ASSERT_EQ(api.SetQAdminLog(static_cast<int32_t>(GetCurrentProcessId()), 2, "s", "m", "k", "n", "c", "l", nullptr),
            DRAVOLIN_OK);
  ASSERT_EQ(api.Q_GetProtectCount(), 1);  // the stored count as the readers will store it again
  v.main->DependWindowCursor = 300;       // broken: outside 0..99
  {
    const std::string held = EventName("looks.held");
    Event held_event(held);
    Child holder("hold-locks " + held);
    ASSERT_TRUE(held_event.WaitFor());
    ASSERT_TRUE(TerminateProcess(holder.handle(), 9));
    ASSERT_EQ(holder.Wait(), 9);
  }
  const std::vector<dravolin::LockState> abandoned(dravolin::kSectionCount, dravolin::LockState::kAbandoned);
  WriterLocks locks;
  ASSERT_EQ(locks.States(), abandoned);
  const Bytes before = Snapshot(v);
  const std::string self = std::to_string(GetCurrentProcessId());
  const char* const looks[] = {"status",         "status --json",    "sections",   "check",    "check --json",
                               "depend show",    "list except show", "qmv show",   "log list", "hwnd show",
                               "events --for 2", "option list",      "policy list"};
  for (const char* look : looks) {
    const ToolRun run = RunTool(look);
    EXPECT_NE(run.exit_code, -1) << look;
    EXPECT_EQ(locks.States(), abandoned) << look << " took a lock over";
    const Bytes after = Snapshot(v);
    const auto differs = std::mismatch(before.begin(), before.end(), after.begin());
    EXPECT_TRUE(differs.first == before.end()) << look << " changed the byte at " << (differs.first - before.begin());
  }
  const ToolRun explain = RunTool("explain " + self);
  EXPECT_EQ(explain.exit_code, 0) << explain.err;
  EXPECT_TRUE(Snapshot(v) == before) << "explain changed a byte";
  const ToolRun sections = RunTool("sections");
  EXPECT_NE(sections.out.find("abandoned"), std::string::npos) << sections.out;
  const ToolRun check = RunTool("check");
  EXPECT_EQ(check.exit_code, 1) << "the broken invariant is reported\n" << check.out;
  EXPECT_EQ(v.main->DependWindowCursor, 300) << "and left as it was";
  // Only a writer takes an abandoned lock over, and mends first.
  ASSERT_EQ(RunTool("check --repair").exit_code, 0);
  EXPECT_EQ(v.main->DependWindowCursor, 99);
}

// A text that another process wrote into a section, with a terminal's
// escape sequences, a quote and a backslash in it.
constexpr char kHostile[] = "\x1b]0;owned\x07\x1b[2J\"q\"\\b";
constexpr char kEscaped[] = "\"\\x1b]0;owned\\x07\\x1b[2J\\\"q\\\"\\\\b\"";

// Every text form prints such a text escaped, and the JSON keeps its own
// escapes; no control character reaches the terminal.
TEST(ToolLooks, SectionTextsAreEscapedInEveryTextForm) {
  Api api;
  api.AttachAll();
  ASSERT_EQ(api.SetDomain(kHostile), DRAVOLIN_OK);
  ASSERT_EQ(api.InsertInjectExceptProcess(kHostile), DRAVOLIN_OK);
  ASSERT_EQ(api.SetQAdminLog(static_cast<int32_t>(GetCurrentProcessId()), 3, kHostile, "m", "key", "n", "code",
                             kHostile, nullptr),
            DRAVOLIN_OK);
  const char* const forms[] = {"get domain", "status", "list inject show", "log list"};
  for (const char* form : forms) {
    const ToolRun run = RunTool(form);
    EXPECT_EQ(run.exit_code, 0) << form << ": " << run.err;
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << form << " printed an escape character";
    EXPECT_EQ(run.out.find('\x07'), std::string::npos) << form;
    EXPECT_NE(run.out.find(kEscaped), std::string::npos) << form << "\n" << run.out;
    const ToolRun json = RunTool(std::string(form) + " --json");
    EXPECT_NE(json.out.find("\\u001b]0;owned\\u0007"), std::string::npos) << form << " --json\n" << json.out;
  }
  RunningTool events("events --interval 20 --for 4");
  ASSERT_TRUE(events.started());
  Sleep(1000);
  ASSERT_EQ(api.SetDomain("calm"), DRAVOLIN_OK);
  Sleep(300);
  ASSERT_EQ(api.SetDomain(kHostile), DRAVOLIN_OK);
  const std::string followed = events.Finish(10000);
  EXPECT_EQ(followed.find('\x1b'), std::string::npos) << "events printed an escape character";
  EXPECT_NE(followed.find(kEscaped), std::string::npos) << followed;
}

// `dravolinctl events | head -1`: once its reader has closed the pipe, the
// follower ends at its next write, at once and quietly.
TEST(ToolLooks, EventsEndsAtItsNextWriteOnceItsReaderIsGone) {
  Api api;
  api.AttachAll();
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, &inherit, 0));
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  UniqueHandle reader(read_end), writer(write_end);
  const UniqueHandle events = StartWithOutput(ToolPath(), "events --interval 20", writer.get(), writer.get());
  ASSERT_TRUE(events);
  char first[256] = {};
  DWORD n = 0;
  ASSERT_TRUE(ReadFile(reader.get(), first, sizeof first - 1, &n, nullptr));
  EXPECT_NE(std::string(first).find("watching"), std::string::npos) << first;
  reader.reset();  // the reader goes, as head does after one line
  writer.reset();
  ASSERT_EQ(api.SetDomain("a change to report"), DRAVOLIN_OK);
  EXPECT_EQ(WaitForSingleObject(events.get(), 5000), WAIT_OBJECT_0) << "still following after its reader left";
  DWORD code = 99;
  GetExitCodeProcess(events.get(), &code);
  EXPECT_EQ(code, 0U);
  api.SetDomain("");
}

std::string SaveText(const char* tag, const std::string& text) {
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  const std::string path =
      std::string(dir) + "dravolinctl-" + tag + "-" + std::to_string(GetCurrentProcessId()) + ".json";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  return path;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

// `diff` against saved `status --json` snapshots, which the fixture removes
// afterwards, with option 1003 reset around each case.
class ToolDiff : public ::testing::Test {
 protected:
  void SetUp() override {
    api.AttachAll();
    api.Q_SetProtect(1003, 0);
  }
  void TearDown() override {
    for (const std::string& file : files_) DeleteFileA(file.c_str());
    api.Q_SetProtect(1003, 0);
  }
  std::string Save(const char* name, const std::string& text) {
    files_.push_back(SaveText(name, text));
    return files_.back();
  }
  // The picture now, as a snapshot file.
  std::string Snapshot(const char* name) {
    const ToolRun saved = RunTool("status --json");
    EXPECT_EQ(saved.exit_code, 0) << saved.err;
    return Save(name, saved.out);
  }
  static ToolRun Diff(const std::string& args) { return RunTool("diff " + args); }
  static std::string Quoted(const std::string& file) { return "\"" + file + "\""; }

  Api api;
  const std::string self = std::to_string(GetCurrentProcessId());

 private:
  std::vector<std::string> files_;
};

// Exactly the known changes, in the vocabulary of events; a snapshot
// against itself shows none; a file that is not such a snapshot is refused.
TEST_F(ToolDiff, ReportsTheChangesSinceASnapshot) {
  ASSERT_EQ(api.Q_SetPiece(3), DRAVOLIN_OK);
  const std::string snapshot = Snapshot("snapshot");
  ASSERT_EQ(api.Q_SetPiece(5), DRAVOLIN_OK);
  ASSERT_EQ(api.SetDomain("corp.example"), DRAVOLIN_OK);
  ASSERT_EQ(api.AddDepend(GetCurrentProcessId(), 7), DRAVOLIN_OK);
  ASSERT_EQ(api.InsertExceptProcess("calc.exe"), DRAVOLIN_OK);
  ASSERT_EQ(api.QMVSetPolicy(1005, 9, nullptr), DRAVOLIN_OK);
  api.Q_SetProtect(1005, 4);
  const ToolRun diff = Diff(Quoted(snapshot) + " --json");
  ASSERT_EQ(diff.exit_code, 0) << diff.err;
  const std::vector<std::string> expected = {
      "\"event\":\"compared\"",
      "\"event\":\"pid-registered\",\"pid\":" + self,
      "\"event\":\"key-added\",\"pid\":" + self + ",\"key\":7",
      "\"event\":\"entry-inserted\",\"list\":\"except\",\"slot\":0,\"name\":\"calc.exe\"",
      "\"event\":\"setting-changed\",\"setting\":\"piece\",\"from\":3,\"to\":5",
      "\"event\":\"setting-changed\",\"setting\":\"domain\",\"from\":\"\",\"to\":\"corp.example\"",
      "\"event\":\"option-changed\",\"code\":1005,\"from\":0,\"to\":4",
      "\"event\":\"policy-changed\",\"code\":1005,\"to\":9",
  };
  const std::vector<std::string> lines = Lines(diff.out);
  EXPECT_EQ(lines.size(), expected.size()) << diff.out;
  for (const std::string& e : expected)
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(e) != std::string::npos; }),
        1)
        << e << "\n"
        << diff.out;
  const ToolRun same = Diff(Quoted(snapshot) + " " + Quoted(snapshot));
  EXPECT_EQ(same.exit_code, 0);
  EXPECT_EQ(Lines(same.out).size(), 1u) << same.out;
  const ToolRun refused = Diff(Quoted(Save("broken", std::string(100, '[') + std::string(100, ']'))));
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.err.find("nesting deeper than 32"), std::string::npos) << refused.err;
}

// A registered process's keys are one set: a key removed from the middle
// of its row is one change, however `status` lists the rest.
TEST_F(ToolDiff, AKeyRemovedFromTheMiddleIsTheOnlyChange) {
  for (int key : {1, 2, 3}) ASSERT_EQ(api.AddDepend(GetCurrentProcessId(), key), DRAVOLIN_OK);
  const std::string snapshot = Snapshot("keys");
  ASSERT_EQ(api.DelDepend(GetCurrentProcessId(), 2), DRAVOLIN_STILL_REGISTERED);
  const ToolRun diff = Diff(Quoted(snapshot));
  ASSERT_EQ(diff.exit_code, 0) << diff.err;
  const std::vector<std::string> lines = Lines(diff.out);
  ASSERT_EQ(lines.size(), 2u) << diff.out;
  EXPECT_NE(lines[0].find("compared from="), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("since=\"20"), std::string::npos) << "the snapshot's time: " << lines[0];
  EXPECT_NE(lines[1].find("key-removed pid=" + self + " key=2"), std::string::npos) << lines[1];
}

// A registered process that ended since the snapshot is a change, before
// any sweep frees its slot.
TEST_F(ToolDiff, AProcessThatEndedSinceTheSnapshotIsAChange) {
  const std::string ready = EventName("ending.ready"), end = EventName("ending.end");
  Event ready_event(ready), end_event(end);
  Child child("register 4 qmv-self signal " + ready + " wait " + end);
  ASSERT_TRUE(ready_event.WaitFor());
  const std::string snapshot = Snapshot("ending");
  end_event.Set();
  ASSERT_EQ(child.Wait(), 0);
  const std::string pid = std::to_string(child.pid());
  const ToolRun diff = Diff(Quoted(snapshot) + " --json");
  ASSERT_EQ(diff.exit_code, 0) << diff.err;
  EXPECT_NE(diff.out.find("\"event\":\"pid-ended\",\"pid\":" + pid), std::string::npos) << diff.out;
  EXPECT_NE(diff.out.find("\"event\":\"document-pid-ended\",\"pid\":" + pid), std::string::npos) << diff.out;
  EXPECT_EQ(diff.out.find("pid-freed"), std::string::npos) << "nothing swept: " << diff.out;
}

// UTF-8 code points of the output, or false when it is not UTF-8.
bool CodePoints(const std::string& text, std::vector<unsigned>* out) {
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    const int n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || i + static_cast<std::size_t>(n) > text.size()) return false;
    unsigned code = n == 1 ? b : b & (0xFF >> (n + 1));
    for (int k = 1; k < n; ++k) {
      const auto c = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((c & 0xC0) != 0x80) return false;
      code = code << 6 | (c & 0x3F);
    }
    out->push_back(code);
    i += static_cast<std::size_t>(n);
  }
  return true;
}

// What reaches the terminal is UTF-8 without a control character of
// either range (C0 but tab and line ends, DEL, C1).
void ExpectCharactersOnly(const std::string& text, const std::string& what) {
  std::vector<unsigned> codes;
  ASSERT_TRUE(CodePoints(text, &codes)) << what << " printed bytes that are not UTF-8";
  for (unsigned c : codes) {
    const bool control = (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || (c >= 0x7F && c <= 0x9F);
    EXPECT_FALSE(control) << what << " printed the control character U+" << std::hex << c;
  }
}

// ESC, and the one-byte CSI and OSC of C1 (0x9B, 0x9D), in every text form,
// in the process's code page; and, in a double-byte code page, a name of
// double-byte characters, printed as those characters.
void ExpectTextsAsCharacters(UINT code_page, const std::string& name, const std::string& name_utf8) {
  ASSERT_EQ(GetACP(), code_page) << "LC_ALL did not give the expected code page";
  const std::string hostile =
      "\x1b[31m\x9b"
      "2J\x9d"
      "0;t\x07" +
      name;
  Api api;
  api.AttachAll();
  ASSERT_EQ(api.SetDomain(hostile.c_str()), DRAVOLIN_OK);
  ASSERT_EQ(api.InsertInjectExceptProcess(hostile.c_str()), DRAVOLIN_OK);
  ASSERT_EQ(api.SetQAdminLog(static_cast<int32_t>(GetCurrentProcessId()), 3, hostile.c_str(), "m", "key", "n", "code",
                             hostile.c_str(), nullptr),
            DRAVOLIN_OK);
  const ToolRun saved = RunTool("status --json");
  const std::string snapshot = SaveText("texts", saved.out);
  RunningTool events("events --interval 20 --for 3");
  Sleep(800);
  ASSERT_EQ(api.SetDomain(("changed " + name).c_str()), DRAVOLIN_OK);
  const std::vector<std::string> forms = {"get domain", "status", "list inject show", "log list",
                                          "diff \"" + snapshot + "\""};
  for (const std::string& form : forms) {
    const ToolRun run = RunTool(form);
    EXPECT_EQ(run.exit_code, 0) << form << ": " << run.err;
    ExpectCharactersOnly(run.out, form);
    if (!name_utf8.empty() && form != "get domain")
      EXPECT_NE(run.out.find(name_utf8), std::string::npos) << form << "\n" << run.out;
  }
  const std::string followed = events.Finish(10000);
  ExpectCharactersOnly(followed, "events");
  if (!name_utf8.empty()) EXPECT_NE(followed.find(name_utf8), std::string::npos) << followed;
  const ToolRun refused = RunTool("set \"" + hostile + "\" 1");
  EXPECT_EQ(refused.exit_code, 2);
  ExpectCharactersOnly(refused.err, "an error naming the operator's word");
  DeleteFileA(snapshot.c_str());
  api.SetDomain("");
}

TEST(LocaleJapanese, ToolPrintsSectionTextsAsCharacters) {
  // "\x83\x41\x83\x43" is two katakana in Shift-JIS: U+30A2 U+30A4.
  ExpectTextsAsCharacters(932, "\x83\x41\x83\x43", "\xE3\x82\xA2\xE3\x82\xA4");
}
TEST(LocaleWestern, ToolPrintsSectionTextsAsCharacters) {
  // "\xE9t\xE9" in code page 1252: U+00E9 t U+00E9.
  ExpectTextsAsCharacters(1252, "\xE9t\xE9", "\xC3\xA9t\xC3\xA9");
}

}  // namespace
}  // namespace wine_test
