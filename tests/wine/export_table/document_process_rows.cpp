// The document-protection processes and their flag.
#include "export_rows.h"
#include "harness.h"

namespace wine_test::export_table {

void DocumentProcessRows(std::vector<Row>& rows) {
  rows.push_back({"AddQMVDepend", [](Fixture& f) -> Outcome {
                    f.qmv().QmvPids[0] = 5;
                    CHECK_OR(f.api.AddQMVDepend(kFakePid) == DRAVOLIN_OK && f.api.AddQMVDepend(kFakePid) == DRAVOLIN_OK,
                             "result");
                    CHECK_OR(f.qmv().QmvPids[1] == kFakePid && f.qmv().QmvPids[2] == 0, "one slot, the first free");
                    CHECK_OR(f.main().ProtectPids[1] == 0, "written to the protected table");
                    return {};
                  }});
  rows.push_back({"DelQMVDepend", [](Fixture& f) -> Outcome {
                    f.qmv().QmvPids[4] = kFakePid;
                    f.qmv().QmvPids[5] = kFakePid + 1;
                    CHECK_OR(f.api.DelQMVDepend(kFakePid) == DRAVOLIN_OK, "result");
                    CHECK_OR(f.qmv().QmvPids[4] == 0 && f.qmv().QmvPids[5] == kFakePid + 1, "slots");
                    return {};
                  }});
  rows.push_back({"P_GetProtectFlag", [](Fixture& f) -> Outcome {
                    f.qmv().QmvPids[9] = kFakePid;  // registered, but no such process
                    Child keep("expect-qmv-flag 0 1");
                    CHECK_OR(keep.Wait() == 0, "mode 0 keeps an ended process: 1");
                    CHECK_OR(f.qmv().QmvPids[9] == kFakePid, "mode 0 swept");
                    Child sweep("expect-qmv-flag 1 0");
                    CHECK_OR(sweep.Wait() == 0, "mode 1 drops it: 0");
                    CHECK_OR(f.qmv().QmvPids[9] == 0, "mode 1 did not sweep");
                    return {};
                  }});
}

}  // namespace wine_test::export_table
