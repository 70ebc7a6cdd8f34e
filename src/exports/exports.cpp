// The exported entry points: each a thin call into its subsystem on the
// process's one LibraryState.
#define DRAVOLIN_BUILDING
#include "dravolin/dravolin.h"

#include "library_state.h"
#include "platform/win32/win32_os.h"
#include "protect/scalar_settings.h"

namespace {

// The one per-process state object. It is never destroyed: unloading the
// library releases nothing, so pointers handed out stay valid.
dravolin::LibraryState& Instance() {
  static dravolin::LibraryState* state = new dravolin::LibraryState(*new dravolin::Win32Os());
  return *state;
}

}  // namespace

using namespace dravolin;

extern "C" {

int32_t CloseMemMap(void) { return Instance().CloseMainSection(); }
MainSegment* Q_GetShareData(void) { return Instance().Attach<MainSegment>(); }

int32_t Q_SetPiece(int32_t value) { return SetPiece(Instance(), value); }
int32_t Q_GetPiece(void) { return GetPiece(Instance()); }
int32_t SetDefaultProtect(int32_t value) { return dravolin::SetDefaultProtect(Instance(), value); }
int32_t Q_SetClipBoardOwner(const char* text) { return SetClipboardOwner(Instance(), text); }
int32_t Q_GetClipBoardOwner(char* out) { return GetClipboardOwner(Instance(), out); }
int32_t SetDomain(const char* text) { return dravolin::SetDomain(Instance(), text); }
int32_t GetDomain(char* out) { return dravolin::GetDomain(Instance(), out); }
int32_t SetImagePath(const char* text) { return dravolin::SetImagePath(Instance(), text); }
int32_t GetImagePath(char* out) { return dravolin::GetImagePath(Instance(), out); }
int32_t IsOwnerProcessMe(const char* text) { return dravolin::IsOwnerProcessMe(Instance(), text); }

}  // extern "C"
