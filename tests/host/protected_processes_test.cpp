#include <cstring>
#include <set>
#include <string>

#include "fixture.h"
#include "flag_queries.h"
#include "lists/name_lists.h"
#include "protect/protected_processes.h"
#include "protect/scalar_settings.h"

namespace dravolin::testing {
namespace {

class ProtectedProcessesTest : public OneProcessTest {
 protected:
  int SlotOf(std::uint32_t pid) {
    for (int i = 0; i < 255; ++i)
      if (main().ProtectPids[i] == pid) return i;
    return -1;
  }
  std::set<std::int32_t> Keys(std::uint32_t pid) {
    std::set<std::int32_t> keys;
    const int slot = SlotOf(pid);
    if (slot < 0) return keys;
    for (std::int32_t k : main().DependKeyRows[slot])
      if (k) keys.insert(k);
    return keys;
  }
  void ExpectInvariants() {
    std::set<std::uint32_t> seen;
    for (int r = 0; r < 255; ++r) {
      const std::uint32_t pid = main().ProtectPids[r];
      std::set<std::int32_t> keys;
      int nonzero = 0;
      for (std::int32_t k : main().DependKeyRows[r]) {
        if (!k) continue;
        ++nonzero;
        EXPECT_TRUE(keys.insert(k).second) << "key " << k << " twice in row " << r;
      }
      if (pid == 0) {
        EXPECT_EQ(nonzero, 0) << "free slot " << r << " has keys";
      } else {
        EXPECT_TRUE(seen.insert(pid).second) << "pid " << pid << " in two slots";
        EXPECT_GT(nonzero, 0) << "pid " << pid << " without a key";
      }
    }
  }
  void Later(std::uint32_t ms) { kernel.tick += ms; }
  std::uint32_t pid = kernel.StartProcess();
};

// Zero marks a free cell in a key row, so it cannot be stored as a key. Removing key 1 therefore
// undoes an add with key 0.
TEST_F(ProtectedProcessesTest, KeyZeroIsStoredAsOne) {
  ASSERT_EQ(AddDepend(p.state, pid, 0), DRAVOLIN_OK);
  EXPECT_EQ(Keys(pid), (std::set<std::int32_t>{1}));
  EXPECT_EQ(DelDepend(p.state, pid, 1), Removal::kNotRegistered);
  EXPECT_EQ(SlotOf(pid), -1);
}

TEST_F(ProtectedProcessesTest, KeysAreASetPerProcess) {
  AddDepend(p.state, pid, 5);
  AddDepend(p.state, pid, 5);
  EXPECT_EQ(DelDepend(p.state, pid, 5), Removal::kNotRegistered) << "no reference counts";

  AddDepend(p.state, pid, 5);
  AddDepend(p.state, pid, 9);
  EXPECT_EQ(DelDepend(p.state, pid, 5), Removal::kStillRegistered);
  EXPECT_EQ(Keys(pid), (std::set<std::int32_t>{9}));
  EXPECT_EQ(DelDepend(p.state, pid, 7), Removal::kStillRegistered) << "a key it does not hold";
  EXPECT_EQ(Keys(pid), (std::set<std::int32_t>{9}));
  // Taken before the removal, because SlotOf can no longer find the id afterwards and the row
  // still has to be checked.
  const int slot = SlotOf(pid);
  EXPECT_EQ(DelDepend(p.state, pid, 0), Removal::kNotRegistered) << "key 0 removes everything";
  for (std::int32_t k : main().DependKeyRows[slot]) ASSERT_EQ(k, 0);
  ExpectInvariants();
}

// Ids a and b take slots 0 and 1. Removing a leaves b where it is, and c gets the lowest free
// slot, not the one after b.
TEST_F(ProtectedProcessesTest, FreedSlotZeroIsReusedFirst) {
  const std::uint32_t a = kernel.StartProcess(), b = kernel.StartProcess(), c = kernel.StartProcess();
  AddDepend(p.state, a, 1);
  AddDepend(p.state, b, 1);
  DelDepend(p.state, a, 0);
  AddDepend(p.state, c, 1);
  EXPECT_EQ(SlotOf(c), 0);
  EXPECT_EQ(SlotOf(b), 1);
}

TEST_F(ProtectedProcessesTest, DelDependOfAnUnregisteredIdStillRemovesItsWindows) {
  const WindowHandle w = kernel.AddWindow(pid);
  AddDepend(p.state, pid, 3);
  EXPECT_EQ(main().DependWindowEntries[0].Window, w);
  main().ProtectPids[SlotOf(pid)] = 0;  // gone from the table behind our back
  // The rows are cleared too, so that the freed slot keeps the rule that a free slot has no keys.
  std::memset(main().DependKeyRows, 0, sizeof main().DependKeyRows);
  EXPECT_EQ(DelDepend(p.state, pid, 3), Removal::kNotRegistered);
  EXPECT_EQ(main().DependWindowEntries[0].Kind, 0);
}

// The setting is read at each AddDepend, so a second add for an id already registered can still
// record its window. The entry then lives as long as the process has a key left, whichever key
// came with it.
TEST_F(ProtectedProcessesTest, DefaultProtectDecidesWhetherTheWindowIsRecorded) {
  kernel.AddWindow(pid);
  SetDefaultProtect(p.state, 0);
  AddDepend(p.state, pid, 1);
  EXPECT_EQ(main().DependWindowCount, 0);
  SetDefaultProtect(p.state, 1);
  AddDepend(p.state, pid, 2);
  EXPECT_EQ(main().DependWindowCount, 1);
  EXPECT_EQ(main().DependWindowEntries[0].Kind, 6);
  DelDepend(p.state, pid, 1);
  EXPECT_EQ(main().DependWindowEntries[0].Kind, 6) << "still registered with key 2";
  DelDepend(p.state, pid, 2);
  EXPECT_EQ(main().DependWindowEntries[0].Kind, 0);
}

TEST_F(ProtectedProcessesTest, FullTablesChangeNothing) {
  // Ids are stored without asking whether such a process runs, so plain numbers fill the 255
  // slots. A full table is answered with DRAVOLIN_OK, which is why the bytes of the whole segment
  // are compared.
  for (int i = 0; i < 255; ++i) AddDepend(p.state, 5000 + i, 1);
  const std::string before(reinterpret_cast<char*>(&main()), sizeof(MainSegment));
  EXPECT_EQ(AddDepend(p.state, 99, 1), DRAVOLIN_OK);
  EXPECT_EQ(AddDepend(p.state, 0, 1), DRAVOLIN_OK);
  EXPECT_EQ(DelDepend(p.state, 0, 0), Removal::kNotRegistered);
  EXPECT_EQ(before, std::string(reinterpret_cast<char*>(&main()), sizeof(MainSegment)));

  // Frees a slot for pid, whose row then takes keys 1 to 255. Key 256 finds no free cell and is
  // dropped, again with DRAVOLIN_OK.
  DelDepend(p.state, 5000, 0);
  for (int k = 1; k <= 255; ++k) AddDepend(p.state, pid, k);
  const std::string full_row(reinterpret_cast<char*>(&main()), sizeof(MainSegment));
  EXPECT_EQ(AddDepend(p.state, pid, 256), DRAVOLIN_OK);
  EXPECT_EQ(full_row, std::string(reinterpret_cast<char*>(&main()), sizeof(MainSegment)));
  ExpectInvariants();
}

TEST_F(ProtectedProcessesTest, SweepDropsEndedProcessesCountDoesNot) {
  const std::uint32_t ended = kernel.StartProcess();
  const std::uint32_t refused = kernel.StartProcess();
  for (int i = 0; i < 3; ++i) AddDepend(p.state, kernel.StartProcess(), 1);
  AddDepend(p.state, ended, 1);  // slot 3
  AddDepend(p.state, refused, 1);
  kernel.EndProcess(ended);
  kernel.RefuseOpen(refused);
  // Has to come before SetProtectFlag, whose sweep frees the ended process's slot and lowers the
  // count from 5 to 4.
  EXPECT_EQ(GetProtectCount(p.state), 5) << "no sweep";
  EXPECT_EQ(SetProtectFlag(p.state), 1);
  EXPECT_EQ(SlotOf(ended), -1);
  EXPECT_NE(SlotOf(refused), -1) << "a process we may not open is alive";
  EXPECT_EQ(main().ProtectCount, 4);
  ExpectInvariants();
}

TEST_F(ProtectedProcessesTest, ProtectFlagIsThrottledAndSeesTheSweepsResult) {
  EXPECT_EQ(GetProtectFlag(p.state), 0);
  AddDepend(p.state, pid, 1);
  EXPECT_EQ(GetProtectFlag(p.state), 0) << "cached";
  EXPECT_EQ(SetProtectFlag(p.state), 1);
  EXPECT_EQ(GetProtectFlag(p.state), 1) << "the sweep stored its flag in the cache";
  // Moves past the answer the sweep cached. Without this step the removal below would go unseen
  // and the flag would still read 1.
  Later(1001);
  DelDepend(p.state, pid, 0);
  EXPECT_EQ(GetProtectFlag(p.state), 0);
}

TEST_F(ProtectedProcessesTest, ProtectFlagEvaluatesAgainAfterTheTickWraps) {
  // 256 ms before the tick wraps. After 1000 ms it reads 744, and the unsigned difference is still
  // 1000, which is not yet over the limit; one more millisecond makes it 1001.
  kernel.tick = 0xFFFFFF00u;
  EXPECT_EQ(GetProtectFlag(p.state), 0);
  AddDepend(p.state, pid, 1);
  Later(1000);  // wraps past zero: 1000 ms after the evaluation
  EXPECT_EQ(GetProtectFlag(p.state), 0);
  Later(1);
  EXPECT_EQ(GetProtectFlag(p.state), 1);
}

// With pid registered, a process on neither list reads 1, as p does. The entries match regardless
// of case and as a part of the path, and the stored module path keeps its own case.
TEST_F(ProtectedProcessesTest, ExceptListedExecutableIsNeverProtected) {
  AddDepend(p.state, pid, 1);
  Process& exempt = Spawn("C:\\Tools\\Recorder.exe");
  Process& injected = Spawn("D:\\Apps\\Helper.exe");
  InsertName(p.state, NameList::kExcept, "recorder.exe");
  InsertName(p.state, NameList::kInjectExcept, "helper");
  EXPECT_EQ(GetProtectFlag(exempt.state), 0);
  EXPECT_EQ(GetProtectFlag(injected.state), 0);
  EXPECT_EQ(GetProtectFlag(p.state), 1);
  EXPECT_STREQ(exempt.state.OwnModulePath(), "C:\\Tools\\Recorder.exe");
}

// A foreign object holds the section's name, so q cannot attach. Add and remove report the
// failure, while the flag and the count fall back to 1, the protected answer.
TEST_F(ProtectedProcessesTest, UnattachableSectionAnswersOneAndCachesIt) {
  kernel.CreateForeignObject(DRAVOLIN_MAIN_SECTION_NAME);
  Process& q = Spawn();
  EXPECT_EQ(AddDepend(q.state, 5, 1), DRAVOLIN_FAILED);
  EXPECT_EQ(DelDepend(q.state, 5, 1), Removal::kFailed);
  EXPECT_EQ(SetProtectFlag(q.state), 1);
  EXPECT_EQ(GetProtectCount(q.state), 1);
  EXPECT_EQ(GetProtectFlag(q.state), 1);
}

TEST_F(ProtectedProcessesTest, GarbageTablesAreRepairedWhereTheyAreWritten) {
  // Every cell becomes nonzero, so without clearing the row first there would be no free cell for
  // key 7. Rows that are not taken keep the garbage, so ExpectInvariants would fail here.
  std::memset(main().DependKeyRows, 0x42, sizeof main().DependKeyRows);  // free slots with keys
  ASSERT_EQ(AddDepend(p.state, pid, 7), DRAVOLIN_OK);
  EXPECT_EQ(Keys(pid), (std::set<std::int32_t>{7})) << "the taken slot's row was cleared first";
  EXPECT_EQ(DelDepend(p.state, pid, 7), Removal::kNotRegistered);
  for (std::int32_t k : main().DependKeyRows[0]) ASSERT_EQ(k, 0);
}

// An executable path longer than the 2,048-byte buffer is tested as the
// system gives it, cut to 2,047 characters: an entry before the cut matches.
TEST_F(ProtectedProcessesTest, CutExecutablePathIsTestedAsItIs) {
  Process& host = Spawn("C:\\VendorX\\" + std::string(2430, 'p') + "\\app.exe");
  ASSERT_EQ(AddDepend(p.state, p.pid(), 1), DRAVOLIN_OK);
  ASSERT_EQ(InsertName(host.state, NameList::kExcept, "c:\\vendorx\\"), Insertion::kStored);
  EXPECT_EQ(GetProtectFlag(host.state), 0);
  EXPECT_EQ(std::strlen(host.state.OwnModulePath()), 2047U);
}

}  // namespace
}  // namespace dravolin::testing
