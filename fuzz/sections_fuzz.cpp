// libFuzzer target: hostile sections, then a sequence of export calls.
//
// The input fills the four sections (a byte for each, then patches of bytes
// and of 32-bit words at chosen offsets), and the rest picks exports and
// their arguments. The exports run as the DLL runs them, over a simulated
// process, under AddressSanitizer and UBSan: any read or write outside a
// field, a section or a caller's buffer ends the run.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dravolin/dravolin.h"
#include "exports/export_list.h"
#include "platform/sim/sim_process.h"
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

void CallOne(Input& in, dravolin::sim::SimKernel& kernel) {
  const std::string a = in.Text();
  const std::string b = in.Text();
  const std::uint32_t w = in.Word();
  const auto i = static_cast<std::int32_t>(in.Word());
  void* window = reinterpret_cast<void*>(static_cast<std::uintptr_t>(w));
  Out<2000> clip;
  Out<260> domain;
  Out<4096> image;
  Out<2048> config;
  Out<512> policy;
  std::int32_t value = 0;
  AdminLogRecord* records[DRAVOLIN_ADMINLOG_RECORDS];
  std::int32_t count = 0;
  std::int32_t values[6] = {i, i, i, i, i, i};
  kernel.tick += in.Byte() * 16U;
  // One export per case, a line each, so that the table reads as the export list.
  // clang-format off
  switch (in.Byte() % kDravolinExportCount) {
    case 0: CloseMemMap(); break;
    case 1: Q_GetShareData(); break;
    case 2: AddDepend(w, i); break;
    case 3: DelDepend(w, i); break;
    case 4: Q_SetProtectFlag(); break;
    case 5: Q_GetProtectCount(); break;
    case 6: Q_GetProtectFlag(); break;
    case 7: AddDependHwnd(window); break;
    case 8: DelDependHwnd(window); break;
    case 9: Q_SetPiece(i); break;
    case 10: Q_GetPiece(); break;
    case 11: SetDefaultProtect(i); break;
    case 12: Q_SetClipBoardOwner(a.c_str()); break;
    case 13: Q_GetClipBoardOwner(clip.get()); break;
    case 14: SetDomain(a.c_str()); break;
    case 15: GetDomain(domain.get()); break;
    case 16: SetImagePath(a.c_str()); break;
    case 17: GetImagePath(image.get()); break;
    case 18: IsOwnerProcessMe(a.c_str()); break;
    case 19: Q_SetProtect(1000 + i % 24, static_cast<std::int32_t>(w)); break;
    case 20: Q_GetProtect(1000 + i % 24); break;
    case 21: InsertExceptProcess(a.c_str()); break;
    case 22: EarseExceptProcess(a.c_str()); break;
    case 23: IsExceptProcess(a.c_str()); break;
    case 24: InsertInjectExceptProcess(a.c_str()); break;
    case 25: EarseInjectExceptProcess(a.c_str()); break;
    case 26: IsInjectExceptProcess(a.c_str()); break;
    case 27: InsertClipboardExceptProcess(a.c_str()); break;
    case 28: EarseClipboardExceptProcess(a.c_str()); break;
    case 29: IsClipboardExceptProcess(a.c_str()); break;
    case 30: QMVInsertProtectProcess(a.c_str()); break;
    case 31: QMVEarseProtectProcess(a.c_str()); break;
    case 32: QMVIsProtectProcess(a.c_str()); break;
    case 33: QMVInsertProtectDocumentName(a.c_str()); break;
    case 34: QMVEarseProtectDocumentName(a.c_str()); break;
    case 35: QMVIsDocumentName(a.c_str()); break;
    case 36: QMVSetConfigFilePath(a.c_str()); break;
    case 37: QMVGetConfigFilePath(config.get()); break;
    case 38: QMVSetPolicy(1000 + i % 20, static_cast<std::int32_t>(w), a.c_str()); break;
    case 39: QMVGetPolicy(1000 + i % 20, &value, policy.get()); break;
    case 40: AddQMVDepend(w); break;
    case 41: DelQMVDepend(w); break;
    case 42: P_GetProtectFlag(i % 3); break;
    case 43:
      SetQAdminLog(static_cast<std::int32_t>(w % 8), i % 4, a.c_str(), b.c_str(), a.c_str(), b.c_str(), b.c_str(),
                   a.c_str(), w % 2 != 0 ? values : nullptr);
      break;
    case 44: DelQAdminLog(static_cast<std::int32_t>(w % 8), i % 4, w % 3 != 0 ? a.c_str() : nullptr, b.c_str()); break;
    default:
      GetQAdminLog(records, &count);
      for (int r = 0; r < count && r < DRAVOLIN_ADMINLOG_RECORDS; ++r) {
        char key[260];
        DRAVOLIN_COPY_FIELD(key, records[r], LogKeyName);
      }
      break;
  }
  // clang-format on
}

}  // namespace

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
