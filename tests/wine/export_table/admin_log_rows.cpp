// The admin log.
#include <cstring>

#include "export_rows.h"

namespace wine_test::export_table {

void AdminLogRows(std::vector<Row>& rows) {
  rows.push_back({"SetQAdminLog", [](Fixture& f) -> Outcome {
                    const int32_t values[6] = {11, 12, 13, 14, 15, 16};
                    const auto self = static_cast<int32_t>(GetCurrentProcessId());
                    const std::string shorts = Text("S", 19), medium = Text("M", 99), key = Text("K", 259),
                                      second = Text("N", 259), code = Text("C", 9), longer = Text("L", 4097);
                    CHECK_OR(f.api.SetQAdminLog(self, 0x1D, shorts.c_str(), medium.c_str(), key.c_str(), second.c_str(),
                                                code.c_str(), longer.c_str(), values) == DRAVOLIN_OK,
                             "result");
                    const AdminLogRecord& r = f.log().AdminLogRecords[49];
                    CHECK_OR(r.LogPid == self && r.LogKeyNumber == 0x1D, "pid and key number");
                    CHECK_OR(shorts == r.LogShortText && medium == r.LogMediumText && key == r.LogKeyName &&
                                 second == r.LogSecondName && code == r.LogKeyCode && longer == r.LogLongText,
                             "a text not in its own field, whole");
                    CHECK_OR(std::memcmp(r.LogValues, values, sizeof values) == 0, "values");
                    CHECK_OR(f.log().AdminLogRecords[48].LogPid == 0, "a second record written");
                    return {};
                  }});
  rows.push_back({"DelQAdminLog", [](Fixture& f) -> Outcome {
                    for (int i : {10, 11}) {
                      AdminLogRecord& r = f.log().AdminLogRecords[i];
                      r.LogPid = static_cast<int32_t>(GetCurrentProcessId());
                      r.LogKeyNumber = 7;
                      std::strcpy(r.LogKeyName, i == 10 ? "name" : "other");
                      std::strcpy(r.LogKeyCode, "CODE");
                    }
                    CHECK_OR(f.api.DelQAdminLog(static_cast<int32_t>(GetCurrentProcessId()), 7, "NAME", "code") ==
                                 DRAVOLIN_OK,
                             "result");
                    CHECK_OR(f.log().AdminLogRecords[10].LogPid == 0, "the matching record stays");
                    CHECK_OR(f.log().AdminLogRecords[11].LogPid != 0, "a record of another key removed");
                    return {};
                  }});
  rows.push_back({"GetQAdminLog", [](Fixture& f) -> Outcome {
                    f.log().AdminLogRecords[20].LogPid = static_cast<int32_t>(GetCurrentProcessId());
                    f.log().AdminLogRecords[20].LogKeyNumber = 20;
                    f.log().AdminLogRecords[30].LogPid = static_cast<int32_t>(kFakePid);  // no such process
                    AdminLogRecord* records[50];
                    int32_t count = -1;
                    CHECK_OR(f.api.GetQAdminLog(records, &count) == DRAVOLIN_OK && count == 1, "count");
                    CHECK_OR(records[0]->LogKeyNumber == 20, "record");
                    f.log().AdminLogRecords[20].LogKeyNumber = 21;
                    CHECK_OR(records[0]->LogKeyNumber == 21, "not a pointer into the live section");
                    CHECK_OR(f.log().AdminLogRecords[30].LogPid == 0, "the ended process's record kept");
                    return {};
                  }});
}

}  // namespace wine_test::export_table
