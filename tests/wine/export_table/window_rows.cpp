// The dependent-window table.
#include "export_rows.h"
#include "test_window.h"

namespace wine_test::export_table {

void WindowRows(std::vector<Row>& rows) {
  rows.push_back({"AddDependHwnd", [](Fixture& f) -> Outcome {
                    HWND w = NewTestWindow(false);
                    CHECK_OR(f.api.AddDependHwnd(w) == DRAVOLIN_OK, "result");
                    const DependWindowEntry& e = f.main().DependWindowEntries[0];
                    CHECK_OR(e.Window == static_cast<uint32_t>(reinterpret_cast<uintptr_t>(w)), "window");
                    CHECK_OR(e.Kind == 2 && e.ProcessId == GetCurrentProcessId(), "kind and owner");
                    CHECK_OR(f.main().DependWindowCount == 1 && f.main().DependWindowEntries[1].Kind == 0, "count");
                    DestroyWindow(w);
                    return {};
                  }});
  rows.push_back({"DelDependHwnd", [](Fixture& f) -> Outcome {
                    f.api.Q_GetShareData();
                    f.main().DependWindowCount = 2;
                    for (int i = 0; i < 2; ++i) {
                      f.main().DependWindowEntries[i].Kind = 6;
                      f.main().DependWindowEntries[i].Window = 0x5000 + 2 * static_cast<uint32_t>(i);
                      f.main().DependWindowEntries[i].ProcessId = 77;
                    }
                    CHECK_OR(f.api.DelDependHwnd(reinterpret_cast<void*>(0x5002)) == DRAVOLIN_OK, "result");
                    CHECK_OR(
                        f.main().DependWindowEntries[1].Kind == 0 && f.main().DependWindowEntries[1].Window == 0x5002,
                        "removed as a removal leaves it");
                    CHECK_OR(f.main().DependWindowEntries[0].Kind == 6, "another entry removed");
                    return {};
                  }});
}

}  // namespace wine_test::export_table
