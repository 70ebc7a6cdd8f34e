// The main section itself: its view and its release.

#include "export_rows.h"

namespace wine_test::export_table {

void SectionRows(std::vector<Row>& rows) {
  rows.push_back({"Q_GetShareData", [](Fixture& f) -> Outcome {
                    MainSegment* view = f.api.Q_GetShareData();
                    CHECK_OR(view != nullptr && view == f.api.Q_GetShareData(), "the same pointer");
                    f.main().Domain[0] = 'Z';
                    CHECK_OR(view->Domain[0] == 'Z', "not the live section");
                    return {};
                  }});
  rows.push_back({"CloseMemMap", [](Fixture& f) -> Outcome {
                    MainSegment* view = f.api.Q_GetShareData();
                    f.main().ProtectCount = 1;
                    CHECK_OR(f.api.CloseMemMap() == DRAVOLIN_OK && f.api.Q_GetShareData() == view,
                             "kept while counted");
                    f.main().ProtectCount = 0;
                    f.main().Piece = 0x3C;
                    CHECK_OR(f.api.CloseMemMap() == DRAVOLIN_OK, "result");
                    MEMORY_BASIC_INFORMATION info{};
                    VirtualQuery(view, &info, sizeof info);
                    CHECK_OR(info.State == MEM_FREE, "the view is still mapped");
                    CHECK_OR(f.api.Q_GetPiece() == 0x3C, "attached again to the same section");
                    CHECK_OR(f.api.CloseMemMap() == DRAVOLIN_OK && f.api.CloseMemMap() == DRAVOLIN_FAILED,
                             "a second close: not attached");
                    return {};
                  }});
}

}  // namespace wine_test::export_table
