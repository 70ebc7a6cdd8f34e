#include "protect/scalar_settings.h"

#include <cstring>

#include "common/untrusted_fields.h"
#include "dravolin/results.h"
#include "sections/section_writer.h"

namespace dravolin {
namespace {

// The member pointer selects the field and N is deduced from it, so one body serves texts of
// different capacities.
template <std::size_t N>
std::int32_t SetText(LibraryState& state, char (MainSegment::*field)[N], const char* text) {
  return WriteTextField<MainSegment>(state, text, DRAVOLIN_FAILED,
                                     [field](MainSegment& m) -> char(&)[N] { return m.*field; });
}

template <std::size_t N>
std::int32_t GetText(LibraryState& state, const char (MainSegment::*field)[N], char* out) {
  const SectionView<MainSegment> main(state);
  if (!main || out == nullptr) return DRAVOLIN_FAILED;
  CopyTextOut(out, main.get()->*field);
  return DRAVOLIN_OK;
}

}  // namespace

std::int32_t SetPiece(LibraryState& state, std::int32_t value) {
  const SectionView<MainSegment> main(state);
  if (!main) return DRAVOLIN_FAILED;
  StoreWithoutLock(main, &MainSegment::Piece, value);
  return DRAVOLIN_OK;
}

// A missing view reads as 0, which a caller cannot tell from a stored 0.
std::int32_t GetPiece(LibraryState& state) {
  const SectionView<MainSegment> main(state);
  return main ? Load(main->Piece) : 0;
}

std::int32_t SetDefaultProtect(LibraryState& state, std::int32_t value) {
  const SectionView<MainSegment> main(state);
  if (!main) return DRAVOLIN_FAILED;
  StoreWithoutLock(main, &MainSegment::DefaultProtect, value);
  return DRAVOLIN_OK;
}

std::int32_t SetClipboardOwner(LibraryState& state, const char* text) {
  return SetText(state, &MainSegment::ClipboardOwner, text);
}
std::int32_t GetClipboardOwner(LibraryState& state, char* out) {
  return GetText(state, &MainSegment::ClipboardOwner, out);
}

std::int32_t SetDomain(LibraryState& state, const char* text) {
  // Null is tested first, so text[0] is not read through it; SetText then refuses it.
  if (text == nullptr || text[0] != '\0') return SetText(state, &MainSegment::Domain, text);
  // An empty domain clears the whole field.
  SectionWriter<MainSegment> main(state);
  if (!main) return DRAVOLIN_FAILED;
  // Zeroes the full width, so nothing of the old domain remains behind the terminator.
  std::memset(main->Domain, 0, sizeof main->Domain);
  return DRAVOLIN_OK;
}
std::int32_t GetDomain(LibraryState& state, char* out) { return GetText(state, &MainSegment::Domain, out); }

std::int32_t SetImagePath(LibraryState& state, const char* text) {
  return SetText(state, &MainSegment::ImagePath, text);
}
std::int32_t GetImagePath(LibraryState& state, char* out) { return GetText(state, &MainSegment::ImagePath, out); }

std::int32_t IsOwnerProcessMe(LibraryState& state, const char* text) {
  const SectionView<MainSegment> main(state, ViewMode::kHeldOnly);
  if (!main || text == nullptr) return DRAVOLIN_OWNER_NOT_FOUND;
  const int count = ClampedCount(main->OwnerCount, DRAVOLIN_NAME_SLOTS);
  for (int i = 0; i < count; ++i) {
    const FieldText<DRAVOLIN_NAME_SLOT_SIZE> name(main->OwnerNames[i].Text);
    if (std::strstr(text, name.text) != nullptr) return DRAVOLIN_OWNER_FOUND;
  }
  return DRAVOLIN_OWNER_NOT_FOUND;
}

}  // namespace dravolin
