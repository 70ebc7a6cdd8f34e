// The protected-process table and its flags.
#include "export_rows.h"
#include "harness.h"

namespace wine_test::export_table {

void ProtectedProcessRows(std::vector<Row>& rows) {
  rows.push_back({"AddDepend", [](Fixture& f) -> Outcome {
                    f.main().ProtectPids[0] = 0x40000999;
                    f.main().DependKeyRows[0][0] = 1;
                    CHECK_OR(f.api.AddDepend(kFakePid, 0x1111) == DRAVOLIN_OK &&
                                 f.api.AddDepend(kFakePid, 0x2222) == DRAVOLIN_OK,
                             "result");
                    CHECK_OR(f.main().ProtectPids[1] == kFakePid, "id not in the first free slot");
                    CHECK_OR(f.main().DependKeyRows[1][0] == 0x1111 && f.main().DependKeyRows[1][1] == 0x2222, "keys");
                    CHECK_OR(f.main().DependKeyRows[0][1] == 0 && f.main().ProtectPids[2] == 0, "a neighbour changed");
                    CHECK_OR(f.api.Q_GetProtectCount() == 2, "count");
                    return {};
                  }});
  rows.push_back({"DelDepend", [](Fixture& f) -> Outcome {
                    f.main().ProtectPids[3] = kFakePid;
                    f.main().DependKeyRows[3][0] = 5;
                    f.main().DependKeyRows[3][1] = 9;
                    f.main().ProtectPids[4] = kFakePid + 1;
                    f.main().DependKeyRows[4][0] = 5;
                    CHECK_OR(f.api.DelDepend(kFakePid, 5) == DRAVOLIN_STILL_REGISTERED, "other keys remain");
                    CHECK_OR(f.main().DependKeyRows[3][0] == 0 && f.main().DependKeyRows[3][1] == 9, "key removed");
                    CHECK_OR(f.main().DependKeyRows[4][0] == 5, "another process's key removed");
                    CHECK_OR(f.api.DelDepend(kFakePid, 9) == DRAVOLIN_NOT_REGISTERED, "last key");
                    CHECK_OR(f.main().ProtectPids[3] == 0 && f.main().ProtectPids[4] == kFakePid + 1, "slots");
                    return {};
                  }});
  rows.push_back({"Q_SetProtectFlag", [](Fixture& f) -> Outcome {
                    f.main().ProtectPids[2] = kFakePid;  // no such process
                    f.main().DependKeyRows[2][0] = 1;
                    f.main().ProtectPids[5] = GetCurrentProcessId();
                    f.main().DependKeyRows[5][0] = 1;
                    CHECK_OR(f.api.Q_SetProtectFlag() == 1, "a live process remains");
                    CHECK_OR(f.main().ProtectPids[2] == 0 && f.main().DependKeyRows[2][0] == 0, "ended one kept");
                    CHECK_OR(f.main().ProtectPids[5] == GetCurrentProcessId() && f.main().ProtectCount == 1, "count");
                    return {};
                  }});
  rows.push_back({"Q_GetProtectCount", [](Fixture& f) -> Outcome {
                    for (int slot : {0, 7, 254}) {
                      f.main().ProtectPids[slot] = kFakePid + static_cast<uint32_t>(slot);
                      f.main().DependKeyRows[slot][0] = 1;
                    }
                    CHECK_OR(f.api.Q_GetProtectCount() == 3 && f.main().ProtectCount == 3, "count");
                    CHECK_OR(f.main().ProtectPids[0] != 0, "swept");
                    return {};
                  }});
  rows.push_back({"Q_GetProtectFlag", [](Fixture& f) -> Outcome {
                    f.main().ProtectPids[0] = kFakePid;
                    f.main().DependKeyRows[0][0] = 1;
                    Child registered("protect-flag 1");
                    CHECK_OR(registered.Wait() == 0, "a process is registered: 1");
                    std::strcpy(f.main().ExceptNames[0].Text, "dravolin_child");
                    f.main().ExceptCount = 1;
                    Child exempt("protect-flag 0");
                    CHECK_OR(exempt.Wait() == 0, "the except list exempts the caller: 0");
                    return {};
                  }});
}

}  // namespace wine_test::export_table
