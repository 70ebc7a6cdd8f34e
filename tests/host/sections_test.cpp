#include <cstring>
#include <string>

#include "fixture.h"
#include "protect/scalar_settings.h"
#include "sections/section_writer.h"

namespace dravolin::testing {
namespace {

class SectionsTest : public SimTest {};

TEST_F(SectionsTest, FreshMainSectionHasOnlyDefaultProtectSet) {
  Process& p = Spawn();
  // This first call attaches, so it has to come before the raw bytes are looked up by the
  // section's name.
  EXPECT_EQ(GetPiece(p.state), 0);
  const std::uint8_t* bytes = Section(DRAVOLIN_MAIN_SECTION_NAME);
  ASSERT_NE(bytes, nullptr);
  for (std::uint32_t i = 0; i < DRAVOLIN_MAIN_SECTION_SIZE; ++i) {
    // DefaultProtect starts as 1, which in little-endian order is one byte of 1 followed by zeros,
    // so a single offset differs from 0.
    const std::uint8_t expected = i == 416724 ? 1 : 0;
    ASSERT_EQ(bytes[i], expected) << "offset " << i;
  }
}

TEST_F(SectionsTest, SecondProcessSeesValuesAndItsAttachResetsNothing) {
  Process& a = Spawn();
  ASSERT_EQ(SetPiece(a.state, -5), DRAVOLIN_OK);
  // 0 differs from the initial 1, so a second initialisation by b's attach would show up as 1
  // below.
  ASSERT_EQ(SetDefaultProtect(a.state, 0), DRAVOLIN_OK);
  Process& b = Spawn();
  EXPECT_EQ(GetPiece(b.state), -5);
  EXPECT_EQ(b.state.AttachForCaller<MainSegment>()->DefaultProtect, 0);
}

// DefaultProtect 0 set on purpose, and the 1003 reset, are not "not yet
// initialised": a process's first call then neither waits for the writer
// lock (held elsewhere here) nor stores 1 again.
TEST_F(SectionsTest, FirstCallOnAnInitialisedSectionNeverWaits) {
  Process& a = Spawn();
  ASSERT_EQ(SetDefaultProtect(a.state, 0), DRAVOLIN_OK);
  kernel.HoldMutexElsewhere(DRAVOLIN_MAIN_WRITER_LOCK_NAME);
  int waits = 0;
  // The comparison adds 1 for the writer lock and 0 for another name, so waits on other objects
  // are not counted.
  kernel.on_wait = [&](const std::string& name) { waits += name == DRAVOLIN_MAIN_WRITER_LOCK_NAME; };
  Process& b = Spawn();
  EXPECT_EQ(GetPiece(b.state), 0);
  EXPECT_EQ(waits, 0) << "the first call waited for the writer lock";
  EXPECT_EQ(b.state.AttachForCaller<MainSegment>()->DefaultProtect, 0) << "and the deliberate 0 stands";
  // The callback holds a reference to the local waits, so it must go before the test body returns;
  // the fixture's kernel lives longer.
  kernel.on_wait = nullptr;
}

// The ready event goes with the section: once every process has released
// the main section, the next attach finds neither and initialises afresh,
// and CloseMemMap releases both.
TEST_F(SectionsTest, ReadyEventLivesExactlyAsLongAsTheSection) {
  Process& a = Spawn();
  ASSERT_EQ(SetDefaultProtect(a.state, 0), DRAVOLIN_OK);
  EXPECT_TRUE(kernel.ObjectExists(DRAVOLIN_MAIN_READY_NAME));
  // a is the sole process here, so its release drops the last handles and the names disappear with
  // them.
  EXPECT_EQ(a.state.CloseMainSection(), DRAVOLIN_OK);
  EXPECT_FALSE(kernel.ObjectExists(DRAVOLIN_MAIN_SECTION_NAME));
  EXPECT_FALSE(kernel.ObjectExists(DRAVOLIN_MAIN_READY_NAME));
  EXPECT_EQ(a.state.AttachForCaller<MainSegment>()->DefaultProtect, 1);
}

// Without its ready event (the name held by an object of another type) the
// library still attaches, and takes a DefaultProtect of 0 for a store not
// yet made: a first call then waits for the lock, and stores nothing.
TEST_F(SectionsTest, WithoutTheReadyEventAZeroIsWaitedFor) {
  kernel.CreateForeignObject(DRAVOLIN_MAIN_READY_NAME);
  Process& a = Spawn();
  EXPECT_EQ(a.state.AttachForCaller<MainSegment>()->DefaultProtect, 1);
  ASSERT_EQ(SetDefaultProtect(a.state, 0), DRAVOLIN_OK);
  int waits = 0;
  // Set after a's calls, so that waits made by a are not counted, just those of b's first call.
  kernel.on_wait = [&](const std::string& name) { waits += name == DRAVOLIN_MAIN_WRITER_LOCK_NAME; };
  Process& b = Spawn();
  EXPECT_EQ(b.state.AttachForCaller<MainSegment>()->DefaultProtect, 0);
  EXPECT_EQ(waits, 1);
  kernel.on_wait = nullptr;
}

TEST_F(SectionsTest, AttachReturnsTheSameViewUntilReleased) {
  Process& p = Spawn();
  MainSegment* first = p.state.AttachForCaller<MainSegment>();
  EXPECT_EQ(p.state.AttachForCaller<MainSegment>(), first);
}

// CloseMemMap releases the view only when no protected process is counted
// and the unmap succeeds; the section goes with its last view.
TEST_F(SectionsTest, TheMainViewIsReleasedOnlyWhenNothingIsCountedAndTheUnmapSucceeds) {
  Process& p = Spawn();
  EXPECT_EQ(p.state.CloseMainSection(), 1) << "not attached";

  MainSegment* main = p.state.AttachForCaller<MainSegment>();
  main->ProtectCount = 3;
  EXPECT_EQ(p.state.CloseMainSection(), 0) << "kept while protected processes are counted";
  EXPECT_EQ(p.state.Held<MainSegment>(), main);

  main->ProtectCount = 0;
  kernel.FailUnmaps(true);
  EXPECT_EQ(p.state.CloseMainSection(), 1) << "unmap refused";
  EXPECT_EQ(p.state.Held<MainSegment>(), main);
  kernel.FailUnmaps(false);

  EXPECT_EQ(p.state.CloseMainSection(), 0);
  EXPECT_EQ(p.state.Held<MainSegment>(), nullptr);
  EXPECT_FALSE(kernel.ObjectExists(DRAVOLIN_MAIN_SECTION_NAME)) << "last handle gone";
}

TEST_F(SectionsTest, SectionIsFreshOnceEveryProcessReleasedIt) {
  Process& a = Spawn();
  // Both values differ from those of a new section (7 against 0, and 0 against 1), so a leftover
  // section could not pass for a fresh one.
  SetPiece(a.state, 7);
  SetDefaultProtect(a.state, 0);
  End(a);
  EXPECT_FALSE(kernel.ObjectExists(DRAVOLIN_MAIN_SECTION_NAME));
  Process& b = Spawn();
  EXPECT_EQ(GetPiece(b.state), 0);
  EXPECT_EQ(b.state.AttachForCaller<MainSegment>()->DefaultProtect, 1);
}

TEST_F(SectionsTest, ForeignObjectHoldingTheNameFailsEveryExport) {
  kernel.CreateForeignObject(DRAVOLIN_MAIN_SECTION_NAME);
  Process& p = Spawn();
  // The text is a marker: a getter that fails must leave the caller's buffer as it was.
  char buffer[4096] = "untouched";
  EXPECT_EQ(p.state.AttachForCaller<MainSegment>(), nullptr);
  EXPECT_EQ(SetPiece(p.state, 1), DRAVOLIN_FAILED);
  // GetPiece returns the value itself and has no separate failure code, so a failed attach reads
  // like a piece of 0.
  EXPECT_EQ(GetPiece(p.state), 0);
  EXPECT_EQ(SetDefaultProtect(p.state, 1), DRAVOLIN_FAILED);
  EXPECT_EQ(SetDomain(p.state, "x"), DRAVOLIN_FAILED);
  EXPECT_EQ(GetDomain(p.state, buffer), DRAVOLIN_FAILED);
  EXPECT_EQ(SetImagePath(p.state, "x"), DRAVOLIN_FAILED);
  EXPECT_EQ(GetImagePath(p.state, buffer), DRAVOLIN_FAILED);
  EXPECT_EQ(SetClipboardOwner(p.state, "x"), DRAVOLIN_FAILED);
  EXPECT_EQ(GetClipboardOwner(p.state, buffer), DRAVOLIN_FAILED);
  EXPECT_STREQ(buffer, "untouched");
  EXPECT_EQ(IsOwnerProcessMe(p.state, "x"), 0);
  EXPECT_EQ(p.state.CloseMainSection(), 1);
}

TEST_F(SectionsTest, MapFailureLeavesProcessUnattachedAndRetriesLater) {
  Process& p = Spawn();
  kernel.FailNextMap();
  // The failed map must leave no half-attached state behind; the next call then attaches from the
  // start, and its 2 is what is read back.
  EXPECT_EQ(SetPiece(p.state, 1), DRAVOLIN_FAILED);
  EXPECT_EQ(p.state.Held<MainSegment>(), nullptr);
  EXPECT_EQ(SetPiece(p.state, 2), DRAVOLIN_OK);
  EXPECT_EQ(GetPiece(p.state), 2);
}

TEST_F(SectionsTest, WriterGivesUpWhenTheLockIsHeldElsewhere) {
  Process& p = Spawn();
  ASSERT_EQ(SetDomain(p.state, "before"), DRAVOLIN_OK);
  // Taken after the first SetDomain, because that call needs the lock itself to store "before".
  kernel.HoldMutexElsewhere(DRAVOLIN_MAIN_WRITER_LOCK_NAME);
  EXPECT_EQ(SetDomain(p.state, "after"), DRAVOLIN_FAILED);
  char out[260];
  ASSERT_EQ(GetDomain(p.state, out), DRAVOLIN_OK) << "readers take no lock";
  EXPECT_STREQ(out, "before");
  EXPECT_EQ(SetPiece(p.state, 9), DRAVOLIN_OK) << "a single aligned store needs no lock";
}

TEST_F(SectionsTest, AbandonedLockIsTakenOver) {
  Process& p = Spawn();
  Process& holder = Spawn();
  {
    SectionWriter<MainSegment> w(holder.state);
    ASSERT_TRUE(w);
    // The process has to end inside this scope, while w still holds the lock. Ending it after the
    // scope would not leave an abandoned lock for SetDomain to take over.
    kernel.EndProcess(holder.pid());  // dies while holding it
  }
  EXPECT_EQ(SetDomain(p.state, "taken over"), DRAVOLIN_OK);
  char out[260];
  GetDomain(p.state, out);
  EXPECT_STREQ(out, "taken over");
}

}  // namespace
}  // namespace dravolin::testing
