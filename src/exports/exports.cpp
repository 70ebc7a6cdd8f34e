// The exported entry points: each a thin call into its subsystem on the
// process's one LibraryState.
#define DRAVOLIN_BUILDING
#include "dravolin/dravolin.h"

#include "library_state.h"
#include "platform/win32/win32_os.h"
#include "lists/admin_log.h"
#include "lists/name_lists.h"
#include "lists/qmv_settings.h"
#include "manager/options.h"
#include "protect/protected_processes.h"
#include "protect/qmv_processes.h"
#include "protect/scalar_settings.h"
#include "windows/window_registration.h"

namespace {

// The one per-process state object. It is never destroyed: unloading the
// library releases nothing, so pointers handed out stay valid.
dravolin::LibraryState& Instance() {
  static dravolin::LibraryState* state = new dravolin::LibraryState(*new dravolin::Win32Os());
  return *state;
}

// Window handles are 32 bits wide on this platform and in the sections.
dravolin::WindowHandle ToWindow(void* window) {
  return static_cast<dravolin::WindowHandle>(reinterpret_cast<std::uintptr_t>(window));
}

}  // namespace

using namespace dravolin;

extern "C" {

int32_t CloseMemMap(void) { return Instance().CloseMainSection(); }
MainSegment* Q_GetShareData(void) { return Instance().Attach<MainSegment>(); }

int32_t AddDepend(uint32_t pid, int32_t key) { return dravolin::AddDepend(Instance(), pid, key); }
int32_t DelDepend(uint32_t pid, int32_t key) { return dravolin::DelDepend(Instance(), pid, key); }
int32_t Q_SetProtectFlag(void) { return SetProtectFlag(Instance()); }
int32_t Q_GetProtectCount(void) { return GetProtectCount(Instance()); }
int32_t Q_GetProtectFlag(void) { return GetProtectFlag(Instance()); }
int32_t AddDependHwnd(void* window) { return dravolin::AddDependHwnd(Instance(), ToWindow(window)); }
int32_t DelDependHwnd(void* window) { return dravolin::DelDependHwnd(Instance(), ToWindow(window)); }

void Q_SetProtect(int32_t code, int32_t value) { SetProtectOption(Instance(), code, value); }
int32_t Q_GetProtect(int32_t code) { return GetProtectOption(Instance(), code); }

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


#define DRAVOLIN_NAME_LIST(Insert, Erase, Test, list)                                 \
  int32_t Insert(const char* name) { return InsertName(Instance(), list, name); }  \
  int32_t Erase(const char* name) { return EraseName(Instance(), list, name); }    \
  int32_t Test(const char* name) { return IsNameListed(Instance(), list, name); }
DRAVOLIN_NAME_LIST(InsertExceptProcess, EarseExceptProcess, IsExceptProcess, NameList::kExcept)
DRAVOLIN_NAME_LIST(InsertInjectExceptProcess, EarseInjectExceptProcess, IsInjectExceptProcess,
                   NameList::kInjectExcept)
DRAVOLIN_NAME_LIST(InsertClipboardExceptProcess, EarseClipboardExceptProcess, IsClipboardExceptProcess,
                   NameList::kClipboardExcept)
DRAVOLIN_NAME_LIST(QMVInsertProtectProcess, QMVEarseProtectProcess, QMVIsProtectProcess,
                   NameList::kQmvProtectProcess)
DRAVOLIN_NAME_LIST(QMVInsertProtectDocumentName, QMVEarseProtectDocumentName, QMVIsDocumentName,
                   NameList::kQmvDocumentName)
#undef DRAVOLIN_NAME_LIST

int32_t QMVSetConfigFilePath(const char* path) { return SetQmvConfigPath(Instance(), path); }
int32_t QMVGetConfigFilePath(char* out) { return GetQmvConfigPath(Instance(), out); }
int32_t QMVSetPolicy(int32_t code, int32_t value, const char* text) {
  return SetQmvPolicy(Instance(), code, value, text);
}
int32_t QMVGetPolicy(int32_t code, int32_t* value, char* text) { return GetQmvPolicy(Instance(), code, value, text); }
int32_t AddQMVDepend(uint32_t pid) { return AddQmvDepend(Instance(), pid); }
int32_t DelQMVDepend(uint32_t pid) { return DelQmvDepend(Instance(), pid); }
int32_t P_GetProtectFlag(int32_t mode) { return GetQmvProtectFlag(Instance(), mode); }

int32_t SetQAdminLog(int32_t pid, int32_t key_number, const char* short_text, const char* medium_text,
                     const char* key_name, const char* second_name, const char* key_code, const char* long_text,
                     const int32_t* values) {
  const AdminLogTexts texts{short_text, medium_text, key_name, second_name, key_code, long_text};
  return SetAdminLog(Instance(), pid, key_number, texts, values);
}
int32_t DelQAdminLog(int32_t pid, int32_t key_number, const char* key_name, const char* key_code) {
  return DelAdminLog(Instance(), pid, key_number, key_name, key_code);
}
int32_t GetQAdminLog(AdminLogRecord** records, int32_t* count) { return GetAdminLog(Instance(), records, count); }

}  // extern "C"
