// The real DLL at the edges of memory: arguments next to a guard page, a
// view released under another thread, and an address space run dry.
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "api.h"

namespace wine_test {
namespace {

// Two pages: the first readable and writable, the second not accessible.
class GuardedPage {
 public:
  GuardedPage() : base_(static_cast<char*>(VirtualAlloc(nullptr, 2 * kPage, MEM_RESERVE, PAGE_NOACCESS))) {
    VirtualAlloc(base_, kPage, MEM_COMMIT, PAGE_READWRITE);
  }
  ~GuardedPage() { VirtualFree(base_, 0, MEM_RELEASE); }
  // size bytes whose last one is the last byte before the guard page.
  char* Tail(std::size_t size) { return base_ + kPage - size; }
  // A text that ends with its terminator at the last byte before the guard.
  const char* TextAtEdge(const std::string& text) {
    char* p = Tail(text.size() + 1);
    std::memcpy(p, text.c_str(), text.size() + 1);
    return p;
  }

 private:
  static constexpr std::size_t kPage = 65536;
  char* base_;
};

TEST(EdgeOfMemory, NullsLongTextsAndBuffersAtAGuardPageGetTheirDocumentedResults) {
  Api api;
  api.AttachAll();
  Views v;
  ASSERT_TRUE(v.ok());
  v.ZeroAll();
  GuardedPage page;
  const std::string huge(65536 - 16, 'h');
  int cases = 0;
  auto check = [&](const char* what, int64_t result, int64_t expected) {
    ++cases;
    EXPECT_EQ(result, expected) << what;
  };
  // Getters fill a buffer of exactly their field's size, ending at the guard.
  for (auto [name, getter, size] :
       {std::make_tuple("Q_GetClipBoardOwner", api.Q_GetClipBoardOwner, 2000),
        std::make_tuple("GetDomain", api.GetDomain, 260), std::make_tuple("GetImagePath", api.GetImagePath, 4096),
        std::make_tuple("QMVGetConfigFilePath", api.QMVGetConfigFilePath, 2048)}) {
    std::memset(v.main->ClipboardOwner, 'c', sizeof v.main->ClipboardOwner);  // unterminated
    std::memset(v.main->Domain, 'd', sizeof v.main->Domain);
    std::memset(v.main->ImagePath, 'i', sizeof v.main->ImagePath);
    std::memset(v.qmv->QmvConfigPath, 'q', sizeof v.qmv->QmvConfigPath);
    char* out = page.Tail(static_cast<std::size_t>(size));
    check(name, getter(out), 0);
    check(name, std::strlen(out) == static_cast<std::size_t>(size - 1), 1);
    check(name, getter(nullptr), 1);
  }
  std::memset(v.qmv->Policy.Policy1000, 'p', 512);
  int32_t value = 0;
  check("QMVGetPolicy(1000) at the edge", api.QMVGetPolicy(1000, &value, page.Tail(512)), 0);
  check("QMVGetPolicy(1002) at the edge", api.QMVGetPolicy(1002, &value, page.Tail(260)), 0);
  check("QMVGetPolicy null text", api.QMVGetPolicy(1000, &value, nullptr), 1);
  check("QMVGetPolicy null value", api.QMVGetPolicy(1005, nullptr, page.Tail(512)), 1);
  check("QMVGetPolicy value at the edge", api.QMVGetPolicy(1005, reinterpret_cast<int32_t*>(page.Tail(4)), nullptr), 0);
  // Setters: null and 64 KB texts are refused; texts ending at the guard are read no further.
  for (auto [name, setter] :
       {std::make_pair("Q_SetClipBoardOwner", api.Q_SetClipBoardOwner), std::make_pair("SetDomain", api.SetDomain),
        std::make_pair("SetImagePath", api.SetImagePath),
        std::make_pair("QMVSetConfigFilePath", api.QMVSetConfigFilePath)}) {
    check(name, setter(nullptr), 1);
    check(name, setter(page.TextAtEdge(huge)), 1);
    check(name, setter(page.TextAtEdge("edge")), 0);
  }
  check("QMVSetPolicy null", api.QMVSetPolicy(1000, 0, nullptr), 1);
  check("QMVSetPolicy 64 KB", api.QMVSetPolicy(1000, 0, page.TextAtEdge(huge)), -100);
  check("QMVSetPolicy 1002 64 KB", api.QMVSetPolicy(1002, 0, page.TextAtEdge(huge)), -101);
  check("IsOwnerProcessMe null", api.IsOwnerProcessMe(nullptr), 0);
  check("IsOwnerProcessMe at the edge", api.IsOwnerProcessMe(page.TextAtEdge(huge)), 0);
  // Lists: a null name is the empty text; a 64 KB name is refused by an
  // insert and matched whole by a test, up to its very end.
  const std::vector<std::array<decltype(api.IsExceptProcess), 3>> lists = {
      {api.InsertExceptProcess, api.EarseExceptProcess, api.IsExceptProcess},
      {api.InsertInjectExceptProcess, api.EarseInjectExceptProcess, api.IsInjectExceptProcess},
      {api.InsertClipboardExceptProcess, api.EarseClipboardExceptProcess, api.IsClipboardExceptProcess},
      {api.QMVInsertProtectProcess, api.QMVEarseProtectProcess, api.QMVIsProtectProcess},
      {api.QMVInsertProtectDocumentName, api.QMVEarseProtectDocumentName, api.QMVIsDocumentName}};
  for (const auto& l : lists) {
    check("insert null", l[0](nullptr), 0);
    check("test null", l[2](nullptr), 1);
    check("erase null", l[1](nullptr), 0);
    check("insert 64 KB", l[0](page.TextAtEdge(huge)), 1);
    check("insert", l[0]("tail.exe"), 0);
    check("test 64 KB ending in an entry", l[2](page.TextAtEdge(huge + "TAIL.EXE")), 0);
    check("erase 64 KB ending in an entry", l[1](page.TextAtEdge(huge + "tail.exe")), 0);
    check("test after the erase", l[2]("tail.exe"), 1);
  }
  // The admin log: null texts are empty, a long free text is cut, a long key refused.
  const auto self = static_cast<int32_t>(GetCurrentProcessId());
  check("SetQAdminLog nulls", api.SetQAdminLog(self, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
        0);
  check("SetQAdminLog long text", api.SetQAdminLog(self, 2, "s", "m", "k", "n", "c", page.TextAtEdge(huge), nullptr),
        0);
  check("SetQAdminLog long key", api.SetQAdminLog(self, 3, "s", "m", page.TextAtEdge(huge), "n", "c", "l", nullptr),
        -1);
  check("SetQAdminLog values at the edge",
        api.SetQAdminLog(self, 4, "s", "m", "k", "n", "c", "l", reinterpret_cast<const int32_t*>(page.Tail(24))), 0);
  check("DelQAdminLog nulls", api.DelQAdminLog(self, 4, nullptr, nullptr), 0);
  AdminLogRecord** records = reinterpret_cast<AdminLogRecord**>(page.Tail(50 * sizeof(AdminLogRecord*)));
  int32_t* count = reinterpret_cast<int32_t*>(page.Tail(4)) - 64;
  check("GetQAdminLog at the edge", api.GetQAdminLog(records, count), 0);
  check("GetQAdminLog null records", api.GetQAdminLog(nullptr, count), -1);
  check("GetQAdminLog null count", api.GetQAdminLog(records, nullptr), -1);
  check("AddDependHwnd null", api.AddDependHwnd(nullptr), 100);
  check("DelDependHwnd null", api.DelDependHwnd(nullptr), 100);
  std::printf("edge of memory: %d cases, no access violation\n", cases);
}

// A view released under another thread.

TEST(CloseMemMapRace, NoThreadTouchesAReleasedViewAndTheLastOneOutReleasesIt) {
  for (int run = 0; run < 3; ++run) {
    Child child("close-race 2500");
    EXPECT_EQ(child.Wait(60000), 0) << "run " << run << ": a fault, or the view not released";
  }
}

// An address space run dry.

TEST(StarvedAddressSpace, ListExportsGivenA64MegabyteNameAnswerAndTheProcessSurvives) {
  // Only a 32-bit process can run its address space dry in a test's time.
  if (kBits == 64 && !OtherBitnessBuilt()) GTEST_SKIP() << "no 32-bit build beside this one";
  Child child("starved-lists", kBits == 32 ? Bits::kSame : Bits::kOther);
  EXPECT_EQ(child.Wait(120000), 0);
}

}  // namespace
}  // namespace wine_test
