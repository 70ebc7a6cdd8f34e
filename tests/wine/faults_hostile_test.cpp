// The real DLL over hostile bytes in every section.
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "api.h"

namespace wine_test {
namespace {

void CallEveryExport(Api& api) {
  // Buffers of exactly the documented size, on the heap, where a write past
  // them is likely to land on something another check sees.
  std::vector<char> clip(2000), domain(260), image(4096), config(2048), policy(512);
  int32_t value = 0;
  AdminLogRecord* records[50];
  int32_t count = 0;
  const int32_t values[6] = {1, 2, 3, 4, 5, 6};
  api.Q_GetShareData();
  api.Q_SetPiece(1);
  api.Q_GetPiece();
  api.SetDefaultProtect(1);
  api.Q_SetClipBoardOwner("clip");
  api.Q_GetClipBoardOwner(clip.data());
  api.SetDomain("dom");
  api.GetDomain(domain.data());
  api.SetImagePath("img");
  api.GetImagePath(image.data());
  api.IsOwnerProcessMe("C:\\owner.exe");
  api.Q_SetProtect(1011, 1);
  api.Q_SetProtect(1011, 0);
  api.Q_SetProtect(1009, 5);
  api.Q_GetProtect(1009);
  for (auto insert : {api.InsertExceptProcess, api.InsertInjectExceptProcess, api.InsertClipboardExceptProcess,
                      api.QMVInsertProtectProcess, api.QMVInsertProtectDocumentName})
    insert("hostile.exe");
  for (auto test : {api.IsExceptProcess, api.IsInjectExceptProcess, api.IsClipboardExceptProcess,
                    api.QMVIsProtectProcess, api.QMVIsDocumentName})
    test("C:\\hostile.exe");
  for (auto erase : {api.EarseExceptProcess, api.EarseInjectExceptProcess, api.EarseClipboardExceptProcess,
                     api.QMVEarseProtectProcess, api.QMVEarseProtectDocumentName})
    erase("C:\\hostile.exe");
  api.QMVSetConfigFilePath("cfg");
  api.QMVGetConfigFilePath(config.data());
  api.QMVSetPolicy(1000, 0, "p");
  api.QMVGetPolicy(1000, &value, policy.data());
  api.QMVGetPolicy(1002, &value, policy.data());
  api.QMVGetPolicy(1010, &value, policy.data());
  api.AddQMVDepend(GetCurrentProcessId());
  api.DelQMVDepend(0x41414141);
  api.P_GetProtectFlag(1);
  api.SetQAdminLog(static_cast<int32_t>(GetCurrentProcessId()), 2, "s", "m", "k", "n", "c", "l", values);
  api.DelQAdminLog(0, 2, "k", "c");
  api.GetQAdminLog(records, &count);
  for (int i = 0; i < count && i < 50; ++i) {
    char key[260];
    DRAVOLIN_COPY_FIELD(key, records[i], LogKeyName);
  }
  api.AddDepend(GetCurrentProcessId(), 3);
  api.DelDepend(0x41414141, 0);
  api.Q_SetProtectFlag();
  api.Q_GetProtectCount();
  api.Q_GetProtectFlag();
  api.AddDependHwnd(reinterpret_cast<void*>(0x41414141));
  api.DelDependHwnd(reinterpret_cast<void*>(0x41414141));
  EXPECT_LT(std::strlen(domain.data()), 260U);
  EXPECT_LT(std::strlen(config.data()), 2048U);
  EXPECT_LE(count, 50);
  EXPECT_GE(count, 0);
}

TEST(Hostile, EveryExportStaysInsideItsFieldsWhateverTheSectionsHold) {
  Api api;
  api.AttachAll();
  Views v;
  ASSERT_TRUE(v.ok());
  struct Pattern {
    const char* name;
    std::function<void(unsigned char*, std::size_t)> fill;
    int32_t count;  // written over every count and cursor
  };
  std::mt19937 random(7);
  const std::vector<Pattern> patterns = {
      {"zeros", [](unsigned char* p, std::size_t n) { std::memset(p, 0x00, n); }, 0},
      {"ones", [](unsigned char* p, std::size_t n) { std::memset(p, 0xFF, n); }, -1},
      {"huge counts", [](unsigned char* p, std::size_t n) { std::memset(p, 'A', n); }, 0x7FFFFFFF},
      {"negative cursors", [](unsigned char* p, std::size_t n) { std::memset(p, 0x80, n); }, INT32_MIN},
      {"random 1",
       [&](unsigned char* p, std::size_t n) {
         for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<unsigned char>(random());
       },
       300},
      {"random 2",
       [&](unsigned char* p, std::size_t n) {
         for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<unsigned char>(random() % 3 ? random() : 0);
       },
       254},
      {"random 3",
       [&](unsigned char* p, std::size_t n) {
         for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<unsigned char>(random() & 0x7F);
       },
       100},
  };
  int rounds = 0;
  for (const Pattern& p : patterns) {
    p.fill(reinterpret_cast<unsigned char*>(v.main.get()), sizeof(MainSegment));
    p.fill(reinterpret_cast<unsigned char*>(v.except.get()), sizeof(ExceptSegment));
    p.fill(reinterpret_cast<unsigned char*>(v.qmv.get()), sizeof(QmvSegment));
    p.fill(reinterpret_cast<unsigned char*>(v.log.get()), sizeof(AdminLogSegment));
    for (int32_t* field :
         {&v.main->ExceptNext, &v.main->ExceptCount, &v.main->OwnerCount, &v.main->ProtectCount,
          &v.main->DependWindowCount, &v.main->DependWindowCursor, &v.except->InjectExcept.Next,
          &v.except->InjectExcept.Count, &v.except->ClipboardExcept.Next, &v.except->ClipboardExcept.Count})
      *field = p.count;
    CallEveryExport(api);
    ++rounds;
  }
  std::printf("hostile sections: %d patterns, all %d exports each, no fault\n", rounds, kDravolinExportCount);
}

}  // namespace
}  // namespace wine_test
