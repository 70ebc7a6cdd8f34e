// What `events` and `diff` report: the changes between two pictures, and
// the picture a saved `status --json` gives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "changes.h"
#include "snapshot.h"

namespace ctl {
namespace {

// A change as one line: its kind and its fields.
std::string Line(const Change& c) {
  std::string line = c.kind;
  for (const Change::Field& f : c.fields) line += " " + f.key + "=" + (f.is_number ? std::to_string(f.number) : f.text);
  return line;
}

std::vector<std::string> Lines(const Picture& was, const Picture& now) {
  std::vector<std::string> lines;
  for (const Change& c : Changes(was, now)) lines.push_back(Line(c));
  return lines;
}

using Lines_ = std::vector<std::string>;

TEST(Changes, AKeyRemovedFromTheMiddleIsOneChange) {
  Picture was;
  MainSegment& m = was.Edit<MainSegment>();
  m.ProtectPids[3] = 4242;
  m.DependKeyRows[3][0] = 1, m.DependKeyRows[3][1] = 2, m.DependKeyRows[3][2] = 3;
  Picture now = was;
  now.Edit<MainSegment>().DependKeyRows[3][1] = 0;  // as the library removes it: the cell is zeroed
  EXPECT_EQ(Lines(was, now), Lines_{"key-removed pid=4242 key=2"});
  // The same keys in other cells are the same set: no change.
  Picture compacted = now;
  compacted.Edit<MainSegment>().DependKeyRows[3][1] = 3;
  compacted.Edit<MainSegment>().DependKeyRows[3][2] = 0;
  EXPECT_TRUE(Lines(now, compacted).empty());
}

TEST(Changes, AProcessThatEndedIsAChangeOnceInEachTable) {
  Picture was;
  was.Edit<MainSegment>().ProtectPids[0] = 100;
  was.Edit<MainSegment>().DependKeyRows[0][0] = 1;
  was.Edit<QmvSegment>().QmvPids[5] = 100;
  Picture now = was;
  now.ended_protected = {100};
  now.ended_document = {100};
  EXPECT_EQ(Lines(was, now), (Lines_{"pid-ended pid=100 slot=0", "document-pid-ended pid=100 slot=5"}));
  EXPECT_TRUE(Lines(now, now).empty()) << "an ending already seen is no change";
  Picture freed;  // the sweep freed it since: that is the change, not the ending
  EXPECT_EQ(Lines(now, freed), (Lines_{"pid-freed pid=100 slot=0", "document-pid-freed pid=100 slot=5"}));
}

TEST(Changes, EveryKindOnce) {
  Picture was, now;
  MainSegment& a = was.Edit<MainSegment>();
  MainSegment& b = now.Edit<MainSegment>();
  a.ProtectPids[0] = 7, a.DependKeyRows[0][0] = 1;
  b.ProtectPids[1] = 8, b.DependKeyRows[1][0] = 2;
  b.DependWindowEntries[0].Kind = DRAVOLIN_WINDOW_KIND_BY_HANDLE, b.DependWindowEntries[0].Window = 0x10062;
  b.DependWindowEntries[0].ProcessId = 8;
  b.DependWindowCount = 1;
  std::strcpy(a.ExceptNames[0].Text, "old.exe");
  std::strcpy(b.ExceptNames[0].Text, "???.???");
  std::strcpy(now.Edit<QmvSegment>().QmvDocumentNames[2].Text, "doc.docx");
  b.Piece = 5;
  std::strcpy(b.Domain, "corp.example");
  b.Option1005 = 3;
  now.Edit<QmvSegment>().Policy.Policy1001 = -7;
  now.Edit<QmvSegment>().QmvPids[0] = 9;
  now.Edit<AdminLogSegment>().AdminLogRecords[4].LogPid = 9;
  std::strcpy(now.Edit<AdminLogSegment>().AdminLogRecords[4].LogKeyName, "k");
  EXPECT_EQ(
      Lines(was, now),
      (Lines_{"pid-freed pid=7 slot=0", "pid-registered pid=8 slot=1", "key-added pid=8 key=2",
              "window-recorded slot=0 kind=2 pid=8 window=0x00010062", "entry-erased list=except slot=0 name=old.exe",
              "entry-inserted list=qmv-document slot=2 name=doc.docx", "setting-changed setting=piece from=0 to=5",
              "setting-changed setting=domain from= to=corp.example", "option-changed code=1005 from=0 to=3",
              "policy-changed code=1001 to=-7", "document-pid-registered pid=9 slot=0",
              "log-stored record=4 pid=9 key_number=0 key_name=k"}));
}

// A status document with the fields the snapshot reader asks for.
std::string Status(const std::string& processes) {
  return R"({"format":1,"taken":"2027-01-02T17:00:00Z","settings":{"piece":1,"default_protect":1,"domain":"d"},)"
         R"("protected_processes":{"processes":)" +
         processes + "}}";
}

TEST(Snapshot, ReadsWhatStatusWrites) {
  Snapshot s;
  std::string error;
  ASSERT_TRUE(SnapshotOfStatus(
      Status(R"([{"slot":2,"pid":4242,"alive":false,"keys":[1,3]},{"slot":3,"pid":5,"alive":true,"keys":[]}])"), &s,
      &error))
      << error;
  EXPECT_EQ(s.taken, "2027-01-02T17:00:00Z");
  EXPECT_EQ(s.picture.Main().ProtectPids[2], 4242u);
  EXPECT_EQ(s.picture.Main().DependKeyRows[2][1], 3);
  EXPECT_EQ(s.picture.ended_protected, (std::set<std::uint32_t>{4242}));
  EXPECT_STREQ(s.picture.Main().Domain, "d");
}

// An entry `list show` and `status` show as erased holds the erasure's mark
// in the picture, as it does in the section: a diff sees the erasure.
TEST(Snapshot, AnErasedEntryIsTheMarkAnErasureLeaves) {
  Snapshot s;
  std::string error;
  ASSERT_TRUE(SnapshotOfStatus(R"({"format":1,"settings":{},"lists":{"except":{"cursor":2,"stored_count":2,"entries":)"
                               R"([{"slot":0,"erased":true},{"slot":1,"name":"b.exe"}]}}})",
                               &s, &error))
      << error;
  EXPECT_STREQ(s.picture.Main().ExceptNames[0].Text, "???.???");
  EXPECT_STREQ(s.picture.Main().ExceptNames[1].Text, "b.exe");
  Snapshot before;
  ASSERT_TRUE(SnapshotOfStatus(
      R"({"format":1,"settings":{},"lists":{"except":{"entries":[{"slot":0,"name":"a.exe"},{"slot":1,"name":"b.exe"}]}}})",
      &before, &error))
      << error;
  EXPECT_EQ(Lines(before.picture, s.picture), Lines_{"entry-erased list=except slot=0 name=a.exe"});
}

TEST(Snapshot, RefusesWhatNoSectionHoldsNamingTheField) {
  std::string keys255, keys256;
  for (int k = 1; k <= 256; ++k) (k <= 255 ? keys255 : keys256) += (k > 1 && k <= 255 ? "," : "") + std::to_string(k);
  keys256 = keys255 + ",256";
  const struct {
    std::string json;
    const char* field;  // a part of the message
  } cases[] = {
      {Status(R"([{"slot":0,"pid":1,"keys":[)" + keys256 + "]}]"), "processes[0].keys: 256 elements"},
      {Status(R"([{"slot":0,"pid":4294967338,"keys":[]}])"), "processes[0].pid: 4294967338 is outside"},
      {Status(R"([{"slot":255,"pid":1,"keys":[]}])"), "processes[0].slot"},
      {Status(R"([{"slot":1,"pid":1},{"slot":1,"pid":2}])"), "processes[1].slot: 1 given twice"},
      {Status(R"([{"slot":0.5,"pid":1}])"), "0.5 is not an integer"},
      {Status(R"([{"slot":0,"pid":"1"}])"), "processes[0].pid: not a number"},
      {Status(R"([{"slot":0,"pid":1,"alive":"yes"}])"), "alive: not true or false"},
      {R"({"format":2,"settings":{}})", "another format (2"},
      {R"({"format":1,"settings":{"domain":")" + std::string(260, 'd') + "\"}}", "settings.domain: a text of 260"},
      {R"({"format":1,"settings":{"domain":"corp\u0000evil"}})", "settings.domain: a text that holds a zero byte"},
      {R"({"format":1,"settings":{},"lists":{"except":{"entries":[{"slot":0,"erased":1}]}}})",
       "lists.except.entries[0].erased: not true or false"},
  };
  for (const auto& c : cases) {
    Snapshot s;
    std::string error;
    EXPECT_FALSE(SnapshotOfStatus(c.json, &s, &error)) << c.field;
    EXPECT_NE(error.find(c.field), std::string::npos) << c.field << " -> " << error;
  }
  // 255 keys, a row's worth, are read, and none reaches the next row.
  Snapshot s;
  std::string error;
  ASSERT_TRUE(SnapshotOfStatus(Status(R"([{"slot":0,"pid":1,"keys":[)" + keys255 + "]}]"), &s, &error)) << error;
  EXPECT_EQ(s.picture.Main().DependKeyRows[0][254], 255);
  EXPECT_EQ(s.picture.Main().DependKeyRows[1][0], 0);
}

}  // namespace
}  // namespace ctl
