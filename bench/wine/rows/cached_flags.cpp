// The cached protect flags against a bare GetTickCount: the path of almost
// every call a hook makes.
#include "rows.h"

namespace bench {

void CachedFlagRows(Bench& b) {
  FloorTickFn* const tick = b.floors.tick;
  const auto floor = [tick] { tick(); };
  b.TimeDirect(
      "Q_GetProtectFlag (cached)", "GetTickCount",
      [](const Dll& d) {
        auto flag = d.Get<int32_t()>("Q_GetProtectFlag");
        return [flag] { flag(); };
      },
      floor, 200000);
  b.TimeDirect(
      "P_GetProtectFlag (cached)", "GetTickCount",
      [](const Dll& d) {
        auto flag = d.Get<int32_t(int32_t)>("P_GetProtectFlag");
        return [flag] { flag(0); };
      },
      floor, 200000);
}

}  // namespace bench
