// Section attachment and the scalar settings across real processes.
#include <cstring>

#include "dravolin/results.h"
#include "harness.h"

namespace wine_test {
namespace {

using IntFn = int32_t();
using SetIntFn = int32_t(int32_t);
using TextFn = int32_t(const char*);
using OutFn = int32_t(char*);
using ShareFn = MainSegment*();

// This process attaches first and stays attached, so the child opens an existing section. An
// attach that initialised the contents again would make the child read 0 instead of 4242.
TEST(Sections, SecondProcessSeesTheFirstsPieceAndItsAttachResetsNothing) {
  Dravolin dll;
  DRV(dll, Q_SetPiece, SetIntFn);
  DRV(dll, Q_GetPiece, IntFn);
  DRV(dll, Q_GetShareData, ShareFn);
  ASSERT_EQ(Q_SetPiece(4242), DRAVOLIN_OK);
  Child child("expect-piece 4242 piece -5");
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_EQ(Q_GetPiece(), -5);
  EXPECT_EQ(Q_GetShareData()->DefaultProtect, 1);
}

// The first export called does the attaching, so Q_GetPiece already reads a section made by this
// process.
TEST(Sections, FirstAttachCreatesAFreshSection) {
  Dravolin dll;
  DRV(dll, Q_GetPiece, IntFn);
  DRV(dll, Q_GetShareData, ShareFn);
  EXPECT_EQ(Q_GetPiece(), 0);
  const auto* bytes = reinterpret_cast<const uint8_t*>(Q_GetShareData());
  // A single byte of the whole section starts non-zero. DefaultProtect starts at 1, so this offset
  // is its low byte, and moving fields in MainSegment breaks the check. ASSERT stops at the first
  // wrong byte rather than reporting each one.
  for (uint32_t i = 0; i < DRAVOLIN_MAIN_SECTION_SIZE; ++i) ASSERT_EQ(bytes[i], i == 416724 ? 1 : 0) << i;
}

TEST(Sections, GetShareDataTwiceGivesTheSamePointer) {
  Dravolin dll;
  DRV(dll, Q_GetShareData, ShareFn);
  MainSegment* first = Q_GetShareData();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Q_GetShareData(), first);
}

// One per thread. Each thread writes only its own `seen`, so the results need no lock.
struct AttachRace {
  ShareFn* get_share_data;
  HANDLE start;
  MainSegment* seen;
};

DWORD WINAPI AttachOnSignal(LPVOID param) {
  auto* race = static_cast<AttachRace*>(param);
  WaitForSingleObject(race->start, INFINITE);
  race->seen = race->get_share_data();
  return 0;
}

TEST(Sections, ThreadsAttachingAtOnceShareOneView) {
  Dravolin dll;
  DRV(dll, Q_GetShareData, ShareFn);
  // Manual reset, so that one SetEvent releases all eight threads; an auto-reset event would let a
  // single one through.
  HANDLE start = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  AttachRace races[8];
  HANDLE threads[8];
  for (int i = 0; i < 8; ++i) {
    races[i] = {Q_GetShareData, start, nullptr};
    threads[i] = CreateThread(nullptr, 0, AttachOnSignal, &races[i], 0, nullptr);
  }
  // No export has been called in this test so far, so the threads' calls compete to make the first
  // attach.
  SetEvent(start);
  WaitForMultipleObjects(8, threads, TRUE, 30000);
  for (int i = 0; i < 8; ++i) {
    CloseHandle(threads[i]);
    ASSERT_NE(races[i].seen, nullptr);
    EXPECT_EQ(races[i].seen, races[0].seen) << "thread " << i << " mapped a view of its own";
  }
  EXPECT_EQ(Q_GetShareData(), races[0].seen);
  CloseHandle(start);
}

TEST(Sections, CloseMemMapOutcomes) {
  Dravolin dll;
  DRV(dll, CloseMemMap, IntFn);
  DRV(dll, Q_GetShareData, ShareFn);
  DRV(dll, Q_SetPiece, SetIntFn);
  DRV(dll, Q_GetPiece, IntFn);

  // Has to come before any other export here, since those attach on demand.
  EXPECT_EQ(CloseMemMap(), DRAVOLIN_FAILED) << "never attached";

  MainSegment* view = Q_GetShareData();
  // Written straight into the section: a non-zero count makes CloseMemMap answer OK without
  // unmapping, hence the unchanged pointer below.
  view->ProtectCount = 3;
  EXPECT_EQ(CloseMemMap(), DRAVOLIN_OK) << "kept while protected processes are counted";
  EXPECT_EQ(Q_GetShareData(), view);
  view->ProtectCount = 0;

  // Swap the view for private memory behind the library's back: the library
  // still reads it, but UnmapViewOfFile refuses it.
  Q_SetPiece(77);
  Event hold(EventName("hold"));
  Child holder("attach wait " + EventName("hold"));  // keeps the section alive meanwhile
  // The child gives no signal once attached, so it gets time to take hold of the section before
  // this process's view goes away.
  Sleep(500);
  ASSERT_TRUE(UnmapViewOfFile(view));
  // Fresh private pages read as zero, so ProtectCount is 0 and CloseMemMap goes on to the unmap.
  // The address must be the same, as the library still holds the old pointer.
  ASSERT_EQ(VirtualAlloc(view, DRAVOLIN_MAIN_SECTION_SIZE, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE), view);
  EXPECT_EQ(CloseMemMap(), DRAVOLIN_FAILED) << "unmap failed";
  EXPECT_EQ(Q_GetShareData(), view) << "the view is kept";

  // The range must be free again before the section can be mapped back at that address.
  ASSERT_TRUE(VirtualFree(view, 0, MEM_RELEASE));
  HANDLE again = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, DRAVOLIN_MAIN_SECTION_NAME);
  ASSERT_NE(again, nullptr);
  ASSERT_EQ(MapViewOfFileEx(again, FILE_MAP_ALL_ACCESS, 0, 0, DRAVOLIN_MAIN_SECTION_SIZE, view), view);
  // The mapped view keeps the section alive without this handle.
  CloseHandle(again);
  EXPECT_EQ(CloseMemMap(), DRAVOLIN_OK) << "released";
  // 77 was stored before the swap and survived in the section the child holds; a newly created one
  // would give 0.
  EXPECT_EQ(Q_GetPiece(), 77) << "the next export attaches again";
  hold.Set();
  EXPECT_EQ(holder.Wait(), 0);
}

TEST(Sections, SectionIsFreshOnceEveryProcessReleasedIt) {
  {
    Child writer("piece 9 domain gone");
    ASSERT_EQ(writer.Wait(), 0);
  }
  Dravolin dll;
  DRV(dll, Q_GetPiece, IntFn);
  DRV(dll, Q_GetShareData, ShareFn);
  DRV(dll, CloseMemMap, IntFn);
  DRV(dll, SetDefaultProtect, SetIntFn);
  EXPECT_EQ(Q_GetPiece(), 0);
  // Differs from the initial 1, so a section that outlived the release would show up as 0 below.
  SetDefaultProtect(0);
  ASSERT_EQ(CloseMemMap(), DRAVOLIN_OK);
  EXPECT_EQ(Q_GetShareData()->DefaultProtect, 1) << "re-created with its initial contents";
}

TEST(Sections, IsOwnerProcessMeInAProcessThatNeverAttached) {
  Dravolin dll;
  DRV(dll, IsOwnerProcessMe, TextFn);
  EXPECT_EQ(IsOwnerProcessMe("anything"), DRAVOLIN_OWNER_NOT_FOUND);
  HANDLE section = OpenFileMappingA(FILE_MAP_READ, FALSE, DRAVOLIN_MAIN_SECTION_NAME);
  EXPECT_EQ(section, nullptr) << "the test neither opened nor created the section";
  if (section) CloseHandle(section);
}

TEST(Sections, OwnerNamesWrittenThroughTheSharedPointer) {
  Dravolin dll;
  DRV(dll, IsOwnerProcessMe, TextFn);
  DRV(dll, Q_GetShareData, ShareFn);
  MainSegment* main = Q_GetShareData();
  std::strcpy(main->OwnerNames[0].Text, "Console");
  main->OwnerCount = 1;
  EXPECT_EQ(IsOwnerProcessMe("C:\\Vendor\\Console.exe"), DRAVOLIN_OWNER_FOUND);
  EXPECT_EQ(IsOwnerProcessMe("C:\\Vendor\\console.exe"), DRAVOLIN_OWNER_NOT_FOUND);
}

TEST(Sections, TextSettersAndGettersAcrossProcesses) {
  Dravolin dll;
  DRV(dll, GetDomain, OutFn);
  DRV(dll, SetImagePath, TextFn);
  DRV(dll, GetImagePath, OutFn);
  DRV(dll, Q_SetClipBoardOwner, TextFn);
  DRV(dll, Q_GetClipBoardOwner, OutFn);
  ASSERT_EQ(SetImagePath("C:\\img\\logo.png"), DRAVOLIN_OK);
  Child child("domain corp.example");
  ASSERT_EQ(child.Wait(), 0);
  char out[4096];
  ASSERT_EQ(GetDomain(out), DRAVOLIN_OK);
  EXPECT_STREQ(out, "corp.example");
  ASSERT_EQ(GetImagePath(out), DRAVOLIN_OK);
  EXPECT_STREQ(out, "C:\\img\\logo.png");
  EXPECT_EQ(Q_SetClipBoardOwner(std::string(2000, 'x').c_str()), DRAVOLIN_FAILED) << "over-long text refused";
  EXPECT_EQ(Q_SetClipBoardOwner(nullptr), DRAVOLIN_FAILED);
  EXPECT_EQ(Q_GetClipBoardOwner(nullptr), DRAVOLIN_FAILED);
  // The buffer still holds the image path, so an empty result shows that the getter wrote to it
  // and that the refused text left nothing behind.
  ASSERT_EQ(Q_GetClipBoardOwner(out), DRAVOLIN_OK);
  EXPECT_STREQ(out, "");
}

// A kernel object of another type that holds a section's name makes both
// the open and the create fail.
TEST(Sections, ObjectOfAnotherTypeHoldingTheNameFailsEveryExport) {
  HANDLE squatter = CreateEventA(nullptr, TRUE, FALSE, DRAVOLIN_MAIN_SECTION_NAME);
  ASSERT_NE(squatter, nullptr);
  Dravolin dll;
  char out[4096] = "untouched";
  EXPECT_EQ(dll.Get<ShareFn>("Q_GetShareData")(), nullptr);
  EXPECT_EQ(dll.Get<IntFn>("CloseMemMap")(), DRAVOLIN_FAILED);
  EXPECT_EQ(dll.Get<SetIntFn>("Q_SetPiece")(1), DRAVOLIN_FAILED);
  EXPECT_EQ(dll.Get<IntFn>("Q_GetPiece")(), 0);
  EXPECT_EQ(dll.Get<SetIntFn>("SetDefaultProtect")(1), DRAVOLIN_FAILED);
  EXPECT_EQ(dll.Get<TextFn>("Q_SetClipBoardOwner")("x"), DRAVOLIN_FAILED);
  EXPECT_EQ(dll.Get<OutFn>("Q_GetClipBoardOwner")(out), DRAVOLIN_FAILED);
  EXPECT_EQ(dll.Get<TextFn>("SetDomain")("x"), DRAVOLIN_FAILED);
  EXPECT_EQ(dll.Get<OutFn>("GetDomain")(out), DRAVOLIN_FAILED);
  EXPECT_EQ(dll.Get<TextFn>("SetImagePath")("x"), DRAVOLIN_FAILED);
  EXPECT_EQ(dll.Get<OutFn>("GetImagePath")(out), DRAVOLIN_FAILED);
  EXPECT_EQ(dll.Get<TextFn>("IsOwnerProcessMe")("x"), DRAVOLIN_OWNER_NOT_FOUND);
  EXPECT_STREQ(out, "untouched");
  CloseHandle(squatter);
}

}  // namespace
}  // namespace wine_test
