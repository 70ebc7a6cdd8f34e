// The scalar settings, the option and policy exports as such, and the owner
// test.
#include <cstring>

#include "export_rows.h"

namespace wine_test::export_table {

void ValueRows(std::vector<Row>& rows) {
  rows.push_back({"Q_SetPiece", [](Fixture& f) -> Outcome {
                    f.main().OwnerCount = 3;
                    CHECK_OR(f.api.Q_SetPiece(0x1234ABCD) == DRAVOLIN_OK, "result");
                    CHECK_OR(f.main().Piece == 0x1234ABCD, "bytes");
                    CHECK_OR(f.api.Q_GetPiece() == 0x1234ABCD, "getter");
                    CHECK_OR(f.main().OwnerCount == 3 && f.main().DependWindowCount == 0, "a neighbour changed");
                    return {};
                  }});
  rows.push_back({"Q_GetPiece", [](Fixture& f) -> Outcome {
                    f.main().Piece = -0x600D;
                    CHECK_OR(f.api.Q_GetPiece() == -0x600D, "not the live value");
                    return {};
                  }});
  rows.push_back({"SetDefaultProtect", [](Fixture& f) -> Outcome {
                    CHECK_OR(f.api.SetDefaultProtect(0x77) == DRAVOLIN_OK, "result");
                    CHECK_OR(f.main().DefaultProtect == 0x77, "bytes");
                    CHECK_OR(f.main().ImagePath[0] == 0 && f.main().DependWindowEntries[99].Reserved236 == 0,
                             "a neighbour changed");
                    return {};
                  }});
  rows.push_back({"Q_SetProtect", [](Fixture& f) -> Outcome {
                    f.api.Q_SetProtect(1017, 0x1017);
                    f.api.Q_SetProtect(1005, 0x1005);
                    CHECK_OR(f.main().Option1017 == 0x1017 && f.main().Option1005 == 0x1005, "bytes");
                    CHECK_OR(f.main().Option1016 == 0 && f.main().Option1018 == 0 && f.main().Option1004 == 0,
                             "a neighbour's slot written");
                    CHECK_OR(f.api.Q_GetProtect(1017) == 0x1017, "getter");
                    return {};
                  }});
  rows.push_back({"Q_GetProtect", [](Fixture& f) -> Outcome {
                    f.main().Option1019 = 0x1019;
                    f.main().Option1000 = 0x1000;
                    CHECK_OR(f.api.Q_GetProtect(1019) == 0x1019 && f.api.Q_GetProtect(1000) == 0x1000, "slot");
                    CHECK_OR(f.api.Q_GetProtect(1020) == 0 && f.api.Q_GetProtect(1003) == 0, "another slot's value");
                    return {};
                  }});
  rows.push_back({"QMVSetPolicy", [](Fixture& f) -> Outcome {
                    CHECK_OR(f.api.QMVSetPolicy(1007, 0x7007, "not read") == DRAVOLIN_OK, "result");
                    CHECK_OR(f.qmv().Policy.Policy1003To1016[4] == 0x7007, "bytes");
                    CHECK_OR(f.qmv().Policy.Policy1003To1016[3] == 0 && f.qmv().Policy.Policy1003To1016[5] == 0,
                             "a neighbour's value written");
                    const std::string text = Text("policy", 259);
                    CHECK_OR(f.api.QMVSetPolicy(1002, 5, text.c_str()) == DRAVOLIN_OK, "result of a text");
                    CHECK_OR(std::memcmp(f.qmv().Policy.Policy1002, text.c_str(), 260) == 0, "text not stored whole");
                    CHECK_OR(f.qmv().Policy.Policy1000[0] == 0 && f.qmv().Policy.Policy1003To1016[0] == 0,
                             "a neighbour written");
                    return {};
                  }});
  rows.push_back({"QMVGetPolicy", [](Fixture& f) -> Outcome {
                    f.qmv().Policy.Policy1003To1016[6] = -0x1009;
                    std::strcpy(f.qmv().Policy.Policy1000, "policy text");
                    int32_t value = 0;
                    char text[512] = "untouched";
                    CHECK_OR(f.api.QMVGetPolicy(1009, &value, text) == DRAVOLIN_OK && value == -0x1009, "value");
                    CHECK_OR(std::strcmp(text, "untouched") == 0, "text written for a value code");
                    CHECK_OR(
                        f.api.QMVGetPolicy(1000, &value, text) == DRAVOLIN_OK && std::strcmp(text, "policy text") == 0,
                        "text");
                    return {};
                  }});
  rows.push_back({"IsOwnerProcessMe", [](Fixture& f) -> Outcome {
                    std::strcpy(f.main().OwnerNames[0].Text, "Nobody");
                    std::strcpy(f.main().OwnerNames[1].Text, "Own7");
                    f.main().OwnerCount = 2;
                    std::strcpy(f.main().OwnerNames[2].Text, "Beyond");
                    CHECK_OR(f.api.IsOwnerProcessMe("C:\\x\\Own7.exe") == DRAVOLIN_OWNER_FOUND,
                             "an owner name not found");
                    CHECK_OR(f.api.IsOwnerProcessMe("C:\\x\\own7.exe") == DRAVOLIN_OWNER_NOT_FOUND, "case folded");
                    CHECK_OR(f.api.IsOwnerProcessMe("C:\\Beyond.exe") == DRAVOLIN_OWNER_NOT_FOUND,
                             "a slot beyond OwnerCount tested");
                    return {};
                  }});
}

}  // namespace wine_test::export_table
