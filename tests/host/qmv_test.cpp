#include <cstring>
#include <string>

#include "document/qmv_processes.h"
#include "document/qmv_settings.h"
#include "fixture.h"
#include "flag_queries.h"

namespace dravolin::testing {
namespace {

class QmvTest : public OneProcessTest {
 protected:
};

// Codes 1000 and 1002 carry text and the rest of 1000 to 1016 carry integers. The outputs are
// filled with junk before each call, so a getter that wrote nothing would be noticed.
TEST_F(QmvTest, FreshSettingsReadEmptyAndZero) {
  char text[512] = "junk";
  ASSERT_EQ(GetQmvConfigPath(p.state, text), DRAVOLIN_OK);
  EXPECT_STREQ(text, "");
  for (std::int32_t code = 1000; code <= 1016; ++code) {
    std::int32_t value = 99;
    std::strcpy(text, "junk");
    ASSERT_EQ(GetQmvPolicy(p.state, code, &value, text), DRAVOLIN_OK);
    if (code == 1000 || code == 1002)
      EXPECT_STREQ(text, "");
    else
      EXPECT_EQ(value, 0) << code;
  }
}

TEST_F(QmvTest, PolicyTextLimits) {
  // A limit counts the terminating zero: code 1000 takes 511 characters in 512 bytes and code 1002
  // takes 259 in 260. Text that is too long gets a result of its own for each code, and is refused
  // whole, not cut.
  struct Case {
    std::int32_t code;
    std::size_t length;
    std::int32_t result;
  } cases[] = {{1000, 511, 0}, {1000, 512, -100}, {1002, 259, 0}, {1002, 260, -101}};
  for (const Case& c : cases) {
    // Puts a known text in place first, so a refused write can be shown to leave it alone.
    ASSERT_EQ(SetQmvPolicy(p.state, c.code, 0, "previous"), DRAVOLIN_OK);
    const std::string text(c.length, 'p');
    EXPECT_EQ(SetQmvPolicy(p.state, c.code, 0, text.c_str()), c.result) << c.code << "/" << c.length;
    char out[512];
    GetQmvPolicy(p.state, c.code, nullptr, out);
    EXPECT_EQ(std::string(out), c.result == 0 ? text : "previous");
  }
}

TEST_F(QmvTest, IntegerPoliciesChangeExactlyTheirWord) {
  const std::string before(reinterpret_cast<char*>(&qmv()), sizeof(QmvSegment));
  ASSERT_EQ(SetQmvPolicy(p.state, 1003, 5, nullptr), DRAVOLIN_OK);
  ASSERT_EQ(SetQmvPolicy(p.state, 1016, -7, nullptr), DRAVOLIN_OK);
  const std::string after(reinterpret_cast<char*>(&qmv()), sizeof(QmvSegment));
  for (std::size_t i = 0; i < before.size(); ++i) {
    // The words of codes 1003 and 1016. They lie 52 bytes apart, which is 13 codes of four bytes,
    // so a field inserted between them would move the second.
    if ((i >= 136444 && i < 136448) || (i >= 136496 && i < 136500)) continue;
    ASSERT_EQ(before[i], after[i]) << i;
  }
  std::int32_t value = 0;
  char untouched[512] = "untouched";
  ASSERT_EQ(GetQmvPolicy(p.state, 1016, &value, untouched), DRAVOLIN_OK);
  EXPECT_EQ(value, -7);
  EXPECT_STREQ(untouched, "untouched");
}

// Takes the codes just outside both ends of the range, a negative one and the largest integer,
// since a code used as an index without a range check would reach other memory. Such codes are
// answered with DRAVOLIN_OK, so callers get no sign that nothing was stored.
TEST_F(QmvTest, CodesWithoutAFieldTouchNothing) {
  const std::string before(reinterpret_cast<char*>(&qmv()), sizeof(QmvSegment));
  for (std::int32_t code : {999, 1017, -1, INT32_MAX}) {
    EXPECT_EQ(SetQmvPolicy(p.state, code, 5, "text"), DRAVOLIN_OK);
    std::int32_t value = 42;
    char text[8] = "same";
    EXPECT_EQ(GetQmvPolicy(p.state, code, &value, text), DRAVOLIN_OK);
    EXPECT_EQ(value, 42);
    EXPECT_STREQ(text, "same");
  }
  EXPECT_EQ(before, std::string(reinterpret_cast<char*>(&qmv()), sizeof(QmvSegment)));
}

TEST_F(QmvTest, NullPointersAndOverLongPathAreRefused) {
  ASSERT_EQ(SetQmvConfigPath(p.state, "C:\\qmv.ini"), DRAVOLIN_OK);
  EXPECT_EQ(SetQmvConfigPath(p.state, nullptr), DRAVOLIN_FAILED);
  EXPECT_EQ(SetQmvConfigPath(p.state, std::string(2048, 'c').c_str()), DRAVOLIN_FAILED);
  EXPECT_EQ(GetQmvConfigPath(p.state, nullptr), DRAVOLIN_FAILED);
  EXPECT_EQ(SetQmvPolicy(p.state, 1000, 0, nullptr), DRAVOLIN_FAILED);
  EXPECT_EQ(SetQmvPolicy(p.state, 1002, 0, nullptr), DRAVOLIN_FAILED);
  // A getter needs only the pointer its code uses: text for 1000, the value for 1005. The other
  // one may be null, as PolicyTextLimits does with the value.
  EXPECT_EQ(GetQmvPolicy(p.state, 1000, nullptr, nullptr), DRAVOLIN_FAILED);
  EXPECT_EQ(GetQmvPolicy(p.state, 1005, nullptr, nullptr), DRAVOLIN_FAILED);
  char out[2048];
  GetQmvConfigPath(p.state, out);
  EXPECT_STREQ(out, "C:\\qmv.ini");
  // 2,047 characters and the zero fill 2,048 bytes exactly. One character more was refused above
  // and left the earlier path in place.
  ASSERT_EQ(SetQmvConfigPath(p.state, std::string(2047, 'c').c_str()), DRAVOLIN_OK);
  EXPECT_EQ(qmv().QmvPids[0], 0u) << "the path stays within its field";
}

class QmvProcessesTest : public QmvTest {
 protected:
  void Later(std::uint32_t ms) { kernel.tick += ms; }
};

// Registration is not counted: two adds of one id need a single removal. Removing an id that is
// not there still answers DRAVOLIN_OK.
TEST_F(QmvProcessesTest, AddTwiceUsesOneSlotAndDelRemovesIt) {
  const std::uint32_t pid = kernel.StartProcess();
  AddQmvDepend(p.state, pid);
  AddQmvDepend(p.state, pid);
  EXPECT_EQ(qmv().QmvPids[0], pid);
  EXPECT_EQ(qmv().QmvPids[1], 0u);
  EXPECT_EQ(GetQmvProtectFlag(p.state, 0), 1);
  ASSERT_EQ(DelQmvDepend(p.state, pid), DRAVOLIN_OK);
  // The flag read above is still cached as 1, so the removal shows only after the cache has run
  // out.
  Later(1001);
  EXPECT_EQ(GetQmvProtectFlag(p.state, 0), 0);
  EXPECT_EQ(DelQmvDepend(p.state, pid), DRAVOLIN_OK) << "not registered";
}

TEST_F(QmvProcessesTest, SweepOnlyInModeOneAndOnlyOfEndedProcesses) {
  const std::uint32_t ended = kernel.StartProcess();
  const std::uint32_t refused = kernel.StartProcess();
  AddQmvDepend(p.state, ended);
  AddQmvDepend(p.state, refused);
  kernel.EndProcess(ended);
  kernel.RefuseOpen(refused);  // alive, but we may not open it
  EXPECT_EQ(GetQmvProtectFlag(p.state, 0), 1);
  EXPECT_EQ(qmv().QmvPids[0], ended) << "mode 0 keeps it";
  // Without this the mode 1 call would get the answer cached by the mode 0 call and would not
  // sweep at all.
  Later(1001);
  EXPECT_EQ(GetQmvProtectFlag(p.state, 1), 1);
  EXPECT_EQ(qmv().QmvPids[0], 0u) << "mode 1 drops the ended process";
  EXPECT_EQ(qmv().QmvPids[1], refused) << "a refused open means alive";
}

// Every process sweeps at its own mode-1 evaluation: a registered process
// that ends right after another host's sweep is not counted by the next
// host that evaluates, however soon.
TEST_F(QmvProcessesTest, EveryHostSweepsAtItsOwnEvaluation) {
  Process& other = Spawn();
  const std::uint32_t live = kernel.StartProcess();
  const std::uint32_t ending = kernel.StartProcess();
  AddQmvDepend(p.state, ending);
  EXPECT_EQ(GetQmvProtectFlag(p.state, 1), 1) << "swept: both alive";
  kernel.EndProcess(ending);
  // Moves far less than the throttle on purpose. The throttle belongs to each process, so p's
  // fresh cache does not hold back the first evaluation of other.
  Later(1);
  EXPECT_EQ(GetQmvProtectFlag(other.state, 1), 0) << "another host's first evaluation 1 ms after the end";
  EXPECT_EQ(qmv().QmvPids[0], 0u) << "and it freed the slot";
  AddQmvDepend(p.state, live);
  EXPECT_EQ(GetQmvProtectFlag(other.state, 1), 0) << "throttled: the cached answer";
}

// What mode 1 would answer, without freeing anything: the rule that
// dravolinctl explain shows.
TEST_F(QmvProcessesTest, DecisionNamesTheEndedProcessesAndFreesNothing) {
  const std::uint32_t live = kernel.StartProcess();
  const std::uint32_t ended = kernel.StartProcess();
  AddQmvDepend(p.state, ended);
  kernel.EndProcess(ended);
  // Deciding neither reads nor fills the throttled cache, so the calls below can answer
  // differently although the tick stands still.
  const QmvProtectDecision counting = DecideQmvProtectFlag(p.state, 0);
  EXPECT_EQ(counting.flag, 1);
  EXPECT_TRUE(counting.ended.empty()) << "mode 0 probes nothing";
  const QmvProtectDecision sweeping = DecideQmvProtectFlag(p.state, 1);
  EXPECT_EQ(sweeping.flag, 0);
  EXPECT_EQ(sweeping.registered, 1);
  ASSERT_TRUE(sweeping.ended.Contains(ended));
  EXPECT_EQ(qmv().QmvPids[0], ended) << "nothing freed";
  // The ended id keeps its slot, so live goes into another one. One live process is enough to turn
  // the flag to 1.
  AddQmvDepend(p.state, live);
  EXPECT_EQ(DecideQmvProtectFlag(p.state, 1).flag, 1);
  // p is attached already and keeps working. Only the process spawned after this meets the foreign
  // object, and its decision says both that it is unattached and that the answer falls back to 1.
  kernel.CreateForeignObject(DRAVOLIN_QMV_SECTION_NAME);
  Process& unattached = Spawn();
  const QmvProtectDecision unknown = DecideQmvProtectFlag(unattached.state, 1);
  EXPECT_FALSE(unknown.attached);
  EXPECT_EQ(unknown.flag, 1);
}

TEST_F(QmvProcessesTest, ThrottleHoldsForOneSecondAcrossTheTickWrap) {
  // After 1000 ms the tick has wrapped to 499. The unsigned difference is still 1000, so the
  // cached 0 stands, and one more millisecond brings the new evaluation.
  kernel.tick = 0xFFFFFFFFu - 500;
  const std::uint32_t pid = kernel.StartProcess();
  EXPECT_EQ(GetQmvProtectFlag(p.state, 0), 0);
  AddQmvDepend(p.state, pid);
  Later(1000);  // wraps past zero
  EXPECT_EQ(GetQmvProtectFlag(p.state, 0), 0) << "cached at exactly 1000 ms";
  Later(1);
  EXPECT_EQ(GetQmvProtectFlag(p.state, 0), 1) << "evaluated again after the wrap";
}

// A cache that knew only a time starting at zero would seem to have been filled just now, and
// would answer 0 despite the registered process.
TEST_F(QmvProcessesTest, FirstEvaluationAtTickZeroIsNotMistakenForACachedOne) {
  kernel.tick = 0;
  AddQmvDepend(p.state, kernel.StartProcess());
  EXPECT_EQ(GetQmvProtectFlag(p.state, 0), 1);
}

// Ids 1000 to 1254 fill the table, and a further id is dropped without an error. Zero marks a free
// slot, so it must be neither added nor searched for as an id.
TEST_F(QmvProcessesTest, FullTableAndPidZeroChangeNothing) {
  for (int i = 0; i < 255; ++i) AddQmvDepend(p.state, 1000 + i);
  const std::string before(reinterpret_cast<char*>(qmv().QmvPids), sizeof qmv().QmvPids);
  EXPECT_EQ(AddQmvDepend(p.state, 5), DRAVOLIN_OK);
  EXPECT_EQ(AddQmvDepend(p.state, 0), DRAVOLIN_OK);
  EXPECT_EQ(DelQmvDepend(p.state, 0), DRAVOLIN_OK);
  EXPECT_EQ(before, std::string(reinterpret_cast<char*>(qmv().QmvPids), sizeof qmv().QmvPids));
}

TEST_F(QmvProcessesTest, UnattachableSectionCachesOne) {
  kernel.CreateForeignObject(DRAVOLIN_QMV_SECTION_NAME);
  Process& q = Spawn();
  EXPECT_EQ(AddQmvDepend(q.state, 5), DRAVOLIN_FAILED);
  EXPECT_EQ(DelQmvDepend(q.state, 5), DRAVOLIN_FAILED);
  EXPECT_EQ(GetQmvProtectFlag(q.state, 1), 1);
  // The fallback is cached like a computed answer, so a process that cannot attach also reads 1
  // while the throttle holds.
  EXPECT_EQ(q.state.qmv_protect_flag_cache.cached_flag, 1);
}

}  // namespace
}  // namespace dravolin::testing
