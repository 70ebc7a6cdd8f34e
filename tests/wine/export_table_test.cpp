// Every export through the DLL, a row for each (export_table/: the rows of
// each family) and for each option and policy code, each row a test of its
// own: it changes its fields and no neighbour.
#include <algorithm>
#include <string>
#include <vector>

#include "dravolin/results.h"
#include "export_table/export_rows.h"

namespace wine_test {
namespace {

using export_table::FailedChecks;
using export_table::Fixture;
using export_table::Row;

std::vector<Row> AllRows() {
  using namespace export_table;
  std::vector<Row> rows;
  TextRows(rows);
  ListRows(rows);
  ValueRows(rows);
  ProtectedProcessRows(rows);
  WindowRows(rows);
  DocumentProcessRows(rows);
  AdminLogRows(rows);
  SectionRows(rows);
  OptionRows(rows);
  PolicyRows(rows);
  return rows;
}

// Every export has a row, each under its own name; and every row is of an
// export: its name is the export's, or the export's and a code.
TEST(ExportTable, EveryExportHasARow) {
  std::vector<std::string> names;
  for (const Row& row : AllRows()) names.emplace_back(row.name);
  // Exactly one: 0 means an export without a test, and 2 means a name used twice.
  for (const char* name : kDravolinExportNames)
    EXPECT_EQ(std::count(names.begin(), names.end(), name), 1) << name << ": one row per export";
  for (const std::string& row : names) {
    // The underscore is part of the prefix, so Q_SetProtect_1017 passes as a row of Q_SetProtect,
    // while a longer name that merely starts the same way does not.
    const bool known =
        std::any_of(std::begin(kDravolinExportNames), std::end(kDravolinExportNames),
                    [&](const char* name) { return row == name || row.rfind(std::string(name) + "_", 0) == 0; });
    EXPECT_TRUE(known) << row << ": a row of no export";
  }
}

class ExportTableRow : public ::testing::TestWithParam<Row> {};

TEST_P(ExportTableRow, ChangesItsFieldsAndNoNeighbour) {
  Fixture f;
  // Must stop the test here, since ZeroAll and every row write through the views.
  ASSERT_TRUE(f.views.ok());
  // Rows count on this: many of them seed only a few fields and expect the rest to read 0. It
  // comes after attaching, so whatever that wrote is wiped as well.
  f.views.ZeroAll();
  FailedChecks().clear();
  std::string failed = GetParam().run(f);
  // Joins the row's own result and all collected checks with semicolons, so a single failure
  // message lists everything that went wrong.
  for (const std::string& check : FailedChecks()) failed += (failed.empty() ? "" : "; ") + check;
  EXPECT_EQ(failed, "");
}

// The row's name becomes part of the test's name, so it must be unique and consist of letters,
// digits and underscores only.
INSTANTIATE_TEST_SUITE_P(ExportTable, ExportTableRow, ::testing::ValuesIn(AllRows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace wine_test
