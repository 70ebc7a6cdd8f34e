// libFuzzer target: hostile sections, then a sequence of export calls.
//
// The input fills the four sections (a byte for each, then patches of bytes
// and of 32-bit words at chosen offsets), and the rest picks exports and
// their arguments. The exports run as the DLL runs them, over a simulated
// process, under AddressSanitizer and UBSan: any read or write outside a
// field, a section or a caller's buffer ends the run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dravolin/dravolin.h"
#include "exports/export_list.h"
#include "platform/sim/sim_os.h"
#include "sections/library_state.h"
#include "sections/section_traits.h"
#include "tests/host/export_instance.h"

namespace {

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : p_(data), n_(size) {}
  bool empty() const { return n_ == 0; }
  std::uint8_t Byte() { return n_ != 0 ? (--n_, *p_++) : 0; }
  std::uint32_t Word() {
    std::uint32_t w = 0;
    for (int i = 0; i < 4; ++i) w |= static_cast<std::uint32_t>(Byte()) << (8 * i);
    return w;
  }
  // A text of the input's choosing, sometimes longer than any field.
  std::string Text() {
    const std::uint8_t kind = Byte();
    if (kind % 16 == 0) return std::string(300 + kind, static_cast<char>('a' + kind % 26));
    std::string s(kind % 24, '\0');
    for (char& c : s) c = static_cast<char>(Byte() | 1);  // no zero inside
    return s;
  }

 private:
  const std::uint8_t* p_;
  std::size_t n_;
};

struct Sections {
  std::uint8_t* bytes[dravolin::kSectionCount];
  std::uint32_t sizes[dravolin::kSectionCount];
};

void Fill(Input& in, Sections& s) {
  for (int i = 0; i < dravolin::kSectionCount; ++i) std::memset(s.bytes[i], in.Byte(), s.sizes[i]);
  for (int patches = in.Byte() % 32; patches > 0; --patches) {
    const int section = in.Byte() % dravolin::kSectionCount;
    const std::uint32_t at = in.Word() % s.sizes[section];
    if (in.Byte() % 2 == 0) {  // a 32-bit word, aligned: counts, cursors, ids
      const std::uint32_t word = in.Word();
      std::memcpy(s.bytes[section] + (at & ~3U) % (s.sizes[section] - 3), &word, 4);
    } else {
      for (int n = in.Byte() % 16; n > 0; --n)
        s.bytes[section][(at + static_cast<std::uint32_t>(n)) % s.sizes[section]] = in.Byte();
    }
  }
}

// Output buffers of exactly the documented size, on the heap.
template <std::size_t N>
struct Out {
  std::unique_ptr<char[]> buffer = std::make_unique<char[]>(N);
  char* get() { return buffer.get(); }
};

// The arguments of one call, taken from the input, with output buffers of
// exactly the documented size.
struct CallArgs {
  std::string a, b;
  std::uint32_t w = 0;
  std::int32_t i = 0;
  void* window = nullptr;
  Out<2000> clip;
  Out<260> domain;
  Out<4096> image;
  Out<2048> config;
  Out<512> policy;
  std::int32_t value = 0;
  AdminLogRecord* records[DRAVOLIN_ADMINLOG_RECORDS] = {};
  std::int32_t count = 0;
  std::int32_t values[6] = {};
};

struct FuzzCall {
  const char* name;
  void (*call)(CallArgs& c);
};

// One row per export, a line each, so that the table reads as the export
// list; its size and its names are checked against that list.
// clang-format off
const FuzzCall kCalls[] = {
    {"CloseMemMap", [](CallArgs&) { CloseMemMap(); }},
    {"Q_GetShareData", [](CallArgs&) { Q_GetShareData(); }},
    {"AddDepend", [](CallArgs& c) { AddDepend(c.w, c.i); }},
    {"DelDepend", [](CallArgs& c) { DelDepend(c.w, c.i); }},
    {"Q_SetProtectFlag", [](CallArgs&) { Q_SetProtectFlag(); }},
    {"Q_GetProtectCount", [](CallArgs&) { Q_GetProtectCount(); }},
    {"Q_GetProtectFlag", [](CallArgs&) { Q_GetProtectFlag(); }},
    {"AddDependHwnd", [](CallArgs& c) { AddDependHwnd(c.window); }},
    {"DelDependHwnd", [](CallArgs& c) { DelDependHwnd(c.window); }},
    {"Q_SetPiece", [](CallArgs& c) { Q_SetPiece(c.i); }},
    {"Q_GetPiece", [](CallArgs&) { Q_GetPiece(); }},
    {"SetDefaultProtect", [](CallArgs& c) { SetDefaultProtect(c.i); }},
    {"Q_SetClipBoardOwner", [](CallArgs& c) { Q_SetClipBoardOwner(c.a.c_str()); }},
    {"Q_GetClipBoardOwner", [](CallArgs& c) { Q_GetClipBoardOwner(c.clip.get()); }},
    {"SetDomain", [](CallArgs& c) { SetDomain(c.a.c_str()); }},
    {"GetDomain", [](CallArgs& c) { GetDomain(c.domain.get()); }},
    {"SetImagePath", [](CallArgs& c) { SetImagePath(c.a.c_str()); }},
    {"GetImagePath", [](CallArgs& c) { GetImagePath(c.image.get()); }},
    {"IsOwnerProcessMe", [](CallArgs& c) { IsOwnerProcessMe(c.a.c_str()); }},
    {"Q_SetProtect", [](CallArgs& c) { Q_SetProtect(1000 + c.i % 24, static_cast<std::int32_t>(c.w)); }},
    {"Q_GetProtect", [](CallArgs& c) { Q_GetProtect(1000 + c.i % 24); }},
    {"InsertExceptProcess", [](CallArgs& c) { InsertExceptProcess(c.a.c_str()); }},
    {"EarseExceptProcess", [](CallArgs& c) { EarseExceptProcess(c.a.c_str()); }},
    {"IsExceptProcess", [](CallArgs& c) { IsExceptProcess(c.a.c_str()); }},
    {"InsertInjectExceptProcess", [](CallArgs& c) { InsertInjectExceptProcess(c.a.c_str()); }},
    {"EarseInjectExceptProcess", [](CallArgs& c) { EarseInjectExceptProcess(c.a.c_str()); }},
    {"IsInjectExceptProcess", [](CallArgs& c) { IsInjectExceptProcess(c.a.c_str()); }},
    {"InsertClipboardExceptProcess", [](CallArgs& c) { InsertClipboardExceptProcess(c.a.c_str()); }},
    {"EarseClipboardExceptProcess", [](CallArgs& c) { EarseClipboardExceptProcess(c.a.c_str()); }},
    {"IsClipboardExceptProcess", [](CallArgs& c) { IsClipboardExceptProcess(c.a.c_str()); }},
    {"QMVInsertProtectProcess", [](CallArgs& c) { QMVInsertProtectProcess(c.a.c_str()); }},
    {"QMVEarseProtectProcess", [](CallArgs& c) { QMVEarseProtectProcess(c.a.c_str()); }},
    {"QMVIsProtectProcess", [](CallArgs& c) { QMVIsProtectProcess(c.a.c_str()); }},
    {"QMVInsertProtectDocumentName", [](CallArgs& c) { QMVInsertProtectDocumentName(c.a.c_str()); }},
    {"QMVEarseProtectDocumentName", [](CallArgs& c) { QMVEarseProtectDocumentName(c.a.c_str()); }},
    {"QMVIsDocumentName", [](CallArgs& c) { QMVIsDocumentName(c.a.c_str()); }},
    {"QMVSetConfigFilePath", [](CallArgs& c) { QMVSetConfigFilePath(c.a.c_str()); }},
    {"QMVGetConfigFilePath", [](CallArgs& c) { QMVGetConfigFilePath(c.config.get()); }},
    {"QMVSetPolicy", [](CallArgs& c) { QMVSetPolicy(1000 + c.i % 20, static_cast<std::int32_t>(c.w), c.a.c_str()); }},
    {"QMVGetPolicy", [](CallArgs& c) { QMVGetPolicy(1000 + c.i % 20, &c.value, c.policy.get()); }},
    {"AddQMVDepend", [](CallArgs& c) { AddQMVDepend(c.w); }},
    {"DelQMVDepend", [](CallArgs& c) { DelQMVDepend(c.w); }},
    {"P_GetProtectFlag", [](CallArgs& c) { P_GetProtectFlag(c.i % 3); }},
    {"SetQAdminLog", [](CallArgs& c) {
       SetQAdminLog(static_cast<std::int32_t>(c.w % 8), c.i % 4, c.a.c_str(), c.b.c_str(), c.a.c_str(), c.b.c_str(),
                    c.b.c_str(), c.a.c_str(), c.w % 2 != 0 ? c.values : nullptr);
     }},
    {"DelQAdminLog", [](CallArgs& c) {
       DelQAdminLog(static_cast<std::int32_t>(c.w % 8), c.i % 4, c.w % 3 != 0 ? c.a.c_str() : nullptr, c.b.c_str());
     }},
    {"GetQAdminLog", [](CallArgs& c) {
       GetQAdminLog(c.records, &c.count);
       for (int r = 0; r < c.count && r < DRAVOLIN_ADMINLOG_RECORDS; ++r) {
         char key[260];
         DRAVOLIN_COPY_FIELD(key, c.records[r], LogKeyName);
       }
     }},
};
// clang-format on
static_assert(sizeof kCalls / sizeof kCalls[0] == kDravolinExportCount, "one row per export");

// Every export has its row and every row is an export (the size check above
// leaves only a name given twice, or one not exported).
bool EveryExportHasItsRow() {
  for (const char* name : kDravolinExportNames) {
    int rows = 0;
    for (const FuzzCall& c : kCalls) rows += std::strcmp(c.name, name) == 0 ? 1 : 0;
    if (rows != 1) return false;
  }
  return true;
}

void CallOne(Input& in, dravolin::sim::SimKernel& kernel) {
  CallArgs c;
  c.a = in.Text();
  c.b = in.Text();
  c.w = in.Word();
  c.i = static_cast<std::int32_t>(in.Word());
  c.window = reinterpret_cast<void*>(static_cast<std::uintptr_t>(c.w));
  for (std::int32_t& v : c.values) v = c.i;
  kernel.tick += in.Byte() * 16U;
  kCalls[in.Byte() % kDravolinExportCount].call(c);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!EveryExportHasItsRow()) std::abort();  // the table and the export list differ
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  dravolin::sim::SimKernel kernel;
  kernel.code_page = in.Byte() % 2 != 0 ? 932 : 1252;
  for (int w = 0; w < 4; ++w) kernel.AddWindow(kernel.StartProcess(), w % 2 == 0);
  dravolin::sim::SimProcess os(kernel);
  dravolin::LibraryState state(os.platform());
  const dravolin::testing::BoundInstance bound(state);
  Sections s;
  dravolin::ForEachSection([&](auto section) {
    using Traits = decltype(section);
    s.bytes[Traits::kIndex] = reinterpret_cast<std::uint8_t*>(state.AttachForCaller<typename Traits::Layout>());
    s.sizes[Traits::kIndex] = Traits::kSize;
  });
  Fill(in, s);
  for (int calls = 0; calls < 64 && !in.empty(); ++calls) CallOne(in, kernel);
  return 0;
}
