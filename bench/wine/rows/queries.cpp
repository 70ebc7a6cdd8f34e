// Read-only queries and the admin log listing against a 16-byte pipe round
// trip to an echo server.
#include <string>
#include <utility>
#include <vector>

#include "dravolin/dravolin.h"
#include "rows.h"

namespace bench {
namespace {

// An operation of a DLL made from its export `name` of type Fn.
template <typename Fn, typename Call>
MakeOperation Calling(const char* name, Call call) {
  return [name, call](const Dll& d) {
    Fn* fn = d.Get<Fn>(name);
    return [fn, call] { call(fn); };
  };
}

}  // namespace

void QueryRows(Bench& b, HANDLE pipe) {
  static char text[4096];
  static int32_t value = 0;
  const std::vector<std::pair<const char*, MakeOperation>> queries = {
      {"Q_GetPiece", Calling<int32_t()>("Q_GetPiece", [](auto fn) { fn(); })},
      {"GetDomain", Calling<int32_t(char*)>("GetDomain", [](auto fn) { fn(text); })},
      {"GetImagePath", Calling<int32_t(char*)>("GetImagePath", [](auto fn) { fn(text); })},
      {"Q_GetClipBoardOwner", Calling<int32_t(char*)>("Q_GetClipBoardOwner", [](auto fn) { fn(text); })},
      {"Q_GetProtectCount", Calling<int32_t()>("Q_GetProtectCount", [](auto fn) { fn(); })},
      {"Q_GetShareData", Calling<MainSegment*()>("Q_GetShareData", [](auto fn) { fn(); })},
      {"IsOwnerProcessMe", Calling<int32_t(const char*)>("IsOwnerProcessMe", [](auto fn) { fn("C:\\app.exe"); })},
      {"Q_GetProtect(1005)", Calling<int32_t(int32_t)>("Q_GetProtect", [](auto fn) { fn(1005); })},
      {"QMVGetConfigFilePath", Calling<int32_t(char*)>("QMVGetConfigFilePath", [](auto fn) { fn(text); })},
      {"QMVGetPolicy(1005)",
       Calling<int32_t(int32_t, int32_t*, char*)>("QMVGetPolicy", [](auto fn) { fn(1005, &value, text); })},
      {"IsExceptProcess, 254 entries",
       Calling<int32_t(const char*)>("IsExceptProcess",
                                     [](auto fn) { fn("c:\\program files\\vendor\\application\\app.exe"); })},
  };
  for (const auto& [what, make] : queries)
    b.Time(
        what, "pipe round trip", make, [&] { b.floors.pipe_round_trip(pipe); }, 2000);
}

void AdminLogRows(Bench& b, HANDLE pipe) {
  auto set_log = b.ours.Get<int32_t(int32_t, int32_t, const char*, const char*, const char*, const char*, const char*,
                                    const char*, const int32_t*)>("SetQAdminLog");
  auto del_log = b.ours.Get<int32_t(int32_t, int32_t, const char*, const char*)>("DelQAdminLog");
  const auto self = static_cast<int32_t>(GetCurrentProcessId());
  for (int n : {0, 25, 49}) {
    del_log(self, 0, nullptr, nullptr);
    for (int k = 1; k <= n; ++k) set_log(self, k, "s", "m", "key", "n", "c", "l", nullptr);
    b.Time(
        "GetQAdminLog, " + std::to_string(n) + " records of one live process", "pipe round trip",
        Calling<int32_t(AdminLogRecord**, int32_t*)>("GetQAdminLog",
                                                     [](auto fn) {
                                                       AdminLogRecord* records[50];
                                                       int32_t count = 0;
                                                       fn(records, &count);
                                                     }),
        [&] { b.floors.pipe_round_trip(pipe); }, 500);
  }
}

}  // namespace bench
