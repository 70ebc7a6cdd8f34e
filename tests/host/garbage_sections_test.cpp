// Every section filled by a hostile writer: no terminating zeros, counts,
// cursors and process ids out of range. Every operation must stay inside
// its fields and the caller's buffers; ASan watches the bytes around them.
#include <cstring>
#include <string>

#include "adminlog/admin_log.h"
#include "document/qmv_processes.h"
#include "document/qmv_settings.h"
#include "fixture.h"
#include "flag_queries.h"
#include "lists/name_lists.h"
#include "manager/options.h"
#include "protect/protected_processes.h"
#include "protect/scalar_settings.h"
#include "windows/windows_by_handle.h"

namespace dravolin::testing {
namespace {

class GarbageSectionsTest : public OneProcessTest {
 protected:
  void Fill(std::uint8_t byte) {
    std::memset(p.state.AttachForCaller<MainSegment>(), byte, sizeof(MainSegment));
    std::memset(p.state.AttachForCaller<ExceptSegment>(), byte, sizeof(ExceptSegment));
    std::memset(p.state.AttachForCaller<QmvSegment>(), byte, sizeof(QmvSegment));
    std::memset(p.state.AttachForCaller<AdminLogSegment>(), byte, sizeof(AdminLogSegment));
  }
};

TEST_F(GarbageSectionsTest, EveryOperationStaysInsideItsFields) {
  // None of the bytes is zero, so no text field has an end of its own. Read as signed 32-bit
  // numbers, 0xFF gives -1, 0x80 a large negative, 0x7F gives 0x7F7F7F7F, a large positive, and
  // 0x41 gives 0x41414141 in numbers and a run of 'A' in text.
  for (std::uint8_t byte : {0xFF, 0x80, 0x7F, 0x41}) {
    Fill(byte);
    kernel.tick += 5000;
    for (const NameList list : {NameList::kExcept, NameList::kInjectExcept, NameList::kClipboardExcept,
                                NameList::kQmvProtectProcess, NameList::kQmvDocumentName}) {
      IsNameListed(p.state, list, "C:\\Program Files\\App\\app.exe");
      InsertName(p.state, list, "app.exe");
      EraseName(p.state, list, "app");
    }
    // Exact-size buffers: ASan reports a single byte written past them.
    auto config = std::make_unique<char[]>(2048);
    auto policy_text = std::make_unique<char[]>(512);
    auto policy_short = std::make_unique<char[]>(260);
    std::int32_t value = 0;
    EXPECT_EQ(GetQmvConfigPath(p.state, config.get()), DRAVOLIN_OK);
    // The stored path fills its field without a zero, so the length can stay below 2048 only if
    // the getter ends the text itself, inside the buffer.
    EXPECT_LT(std::strlen(config.get()), 2048u);
    EXPECT_EQ(GetQmvPolicy(p.state, 1000, &value, policy_text.get()), DRAVOLIN_OK);
    EXPECT_EQ(GetQmvPolicy(p.state, 1002, &value, policy_short.get()), DRAVOLIN_OK);
    EXPECT_EQ(GetQmvPolicy(p.state, 1009, &value, nullptr), DRAVOLIN_OK);
    SetQmvConfigPath(p.state, "C:\\qmv.ini");
    SetQmvPolicy(p.state, 1000, 0, "text");
    SetQmvPolicy(p.state, 1004, 4, nullptr);
    AddQmvDepend(p.state, p.pid());
    // In the 0x41 round this is the value that every filled process id holds, so the call can meet
    // matches throughout the table; the other fills do not produce it.
    DelQmvDepend(p.state, 0x41414141);
    GetQmvProtectFlag(p.state, 1);

    AdminLogRecord* records[50];
    // The start value is outside the accepted range, so the lower bound below also proves that the
    // call stored a count.
    std::int32_t count = -1;
    SetAdminLog(p.state, static_cast<std::int32_t>(p.pid()), 1, {"s", "m", "k", "n", "c", "l"}, nullptr);
    DelAdminLog(p.state, 0, 1, "k", "c");
    EXPECT_EQ(GetAdminLog(p.state, records, &count), DRAVOLIN_OK);
    EXPECT_GE(count, 0);
    // The caller's array has 50 entries; a larger count would claim pointers that the array cannot
    // hold.
    EXPECT_LE(count, 50);

    // And the other families of the main section.
    auto domain = std::make_unique<char[]>(260);
    auto clipboard = std::make_unique<char[]>(2000);
    auto image = std::make_unique<char[]>(4096);
    // Results are ignored from here on: what these calls answer on garbage is not fixed by this
    // test, only that they return and touch no byte outside their fields and buffers.
    GetDomain(p.state, domain.get());
    GetClipboardOwner(p.state, clipboard.get());
    GetImagePath(p.state, image.get());
    IsOwnerProcessMe(p.state, "anything");
    AddDepend(p.state, p.pid(), 3);
    DelDepend(p.state, 0x41414141, 0);
    SetProtectFlag(p.state);
    GetProtectFlag(p.state);
    GetProtectCount(p.state);
    AddDependHwnd(p.state, kernel.AddWindow(p.pid()));
    DelDependHwnd(p.state, 0x41414141);
    SetProtectOption(p.state, 1011, 1);
    GetProtectOption(p.state, 1020);
  }
}

}  // namespace
}  // namespace dravolin::testing
