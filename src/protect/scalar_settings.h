// The single values of the main section: Piece, DefaultProtect, three texts,
// and the owner test.
#pragma once

#include <cstdint>

#include "sections/library_state.h"

namespace dravolin {

std::int32_t SetPiece(LibraryState& state, std::int32_t value);
std::int32_t GetPiece(LibraryState& state);
std::int32_t SetDefaultProtect(LibraryState& state, std::int32_t value);

// Text setters refuse a null or over-long text with DRAVOLIN_FAILED and keep
// the old one: a cut path or domain would name something else. Getters need
// a buffer of the field's capacity; a null buffer gets DRAVOLIN_FAILED and
// nothing is written.
std::int32_t SetClipboardOwner(LibraryState& state, const char* text);
std::int32_t GetClipboardOwner(LibraryState& state, char* out);
std::int32_t SetDomain(LibraryState& state, const char* text);
std::int32_t GetDomain(LibraryState& state, char* out);
std::int32_t SetImagePath(LibraryState& state, const char* text);
std::int32_t GetImagePath(LibraryState& state, char* out);

// 1 when one of the first OwnerCount owner names occurs in text; 0 otherwise
// and when the process holds no main view (it never attaches).
std::int32_t IsOwnerProcessMe(LibraryState& state, const char* text);

}  // namespace dravolin
