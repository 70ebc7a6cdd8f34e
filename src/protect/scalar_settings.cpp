#include "protect/scalar_settings.h"

#include <cstring>

#include "sections/section_writer.h"
#include "sections/shared_memory.h"

namespace dravolin {
namespace {

constexpr std::int32_t kOk = 0;
constexpr std::int32_t kFailed = 1;

template <std::size_t N>
std::int32_t SetText(LibraryState& state, char (MainSegment::*field)[N], const char* text) {
  if (!FitsField<N>(text)) return kFailed;
  SectionWriter<MainSegment> main(state);
  if (!main) return kFailed;
  StoreText(main.get()->*field, text);
  return kOk;
}

template <std::size_t N>
std::int32_t GetText(LibraryState& state, const char (MainSegment::*field)[N], char* out) {
  if (out == nullptr) return kFailed;
  const MainSegment* main = state.Attach<MainSegment>();
  if (main == nullptr) return kFailed;
  CopyTextOut(out, main->*field);
  return kOk;
}

}  // namespace

std::int32_t SetPiece(LibraryState& state, std::int32_t value) {
  MainSegment* main = state.Attach<MainSegment>();
  if (main == nullptr) return kFailed;
  Store(main->Piece, value);
  return kOk;
}

std::int32_t GetPiece(LibraryState& state) {
  const MainSegment* main = state.Attach<MainSegment>();
  return main == nullptr ? 0 : Load(main->Piece);
}

std::int32_t SetDefaultProtect(LibraryState& state, std::int32_t value) {
  MainSegment* main = state.Attach<MainSegment>();
  if (main == nullptr) return kFailed;
  Store(main->DefaultProtect, value);
  return kOk;
}

std::int32_t SetClipboardOwner(LibraryState& state, const char* text) {
  return SetText(state, &MainSegment::ClipboardOwner, text);
}
std::int32_t GetClipboardOwner(LibraryState& state, char* out) {
  return GetText(state, &MainSegment::ClipboardOwner, out);
}

std::int32_t SetDomain(LibraryState& state, const char* text) {
  if (!FitsField<sizeof(MainSegment::Domain)>(text)) return kFailed;
  SectionWriter<MainSegment> main(state);
  if (!main) return kFailed;
  if (text[0] == '\0') {
    std::memset(main->Domain, 0, sizeof main->Domain);
  } else {
    StoreText(main->Domain, text);
  }
  return kOk;
}
std::int32_t GetDomain(LibraryState& state, char* out) { return GetText(state, &MainSegment::Domain, out); }

std::int32_t SetImagePath(LibraryState& state, const char* text) {
  return SetText(state, &MainSegment::ImagePath, text);
}
std::int32_t GetImagePath(LibraryState& state, char* out) { return GetText(state, &MainSegment::ImagePath, out); }

std::int32_t IsOwnerProcessMe(LibraryState& state, const char* text) {
  const MainSegment* main = state.Held<MainSegment>();
  if (main == nullptr || text == nullptr) return 0;
  const int count = ClampedCount(main->OwnerCount, DRAVOLIN_NAME_SLOTS);
  for (int i = 0; i < count; ++i) {
    const FieldText<DRAVOLIN_NAME_SLOT_SIZE> name(main->OwnerNames[i].Text);
    if (std::strstr(text, name.text) != nullptr) return 1;
  }
  return 0;
}

}  // namespace dravolin
