// The exported entry points: each runs its subsystem's operation on the
// process's one LibraryState, behind the exception guard.
#define DRAVOLIN_BUILDING
#include "dravolin/dravolin.h"

#include "adminlog/admin_log.h"
#include "common/throttle.h"
#include "document/qmv_processes.h"
#include "document/qmv_settings.h"
#include "exports/export_guard.h"
#include "exports/instance.h"
#include "lists/name_lists.h"
#include "manager/options.h"
#include "platform/window_handle.h"
#include "protect/protected_processes.h"
#include "protect/scalar_settings.h"
#include "windows/windows_by_handle.h"

namespace d = dravolin;

// Defined beside its readers, so that the hot queries reach it directly.
std::atomic<d::LibraryState*> d::instance::state{nullptr};

namespace {

// Adding and deleting a window both convert the handle here, so the two operations work with the
// same stored form.
d::WindowHandle Stored(void* window) { return d::StoredWindow(reinterpret_cast<std::uintptr_t>(window)); }

// The cached answer of a protect-flag query, when the process has one: a
// tick count and two loads. It needs no guard: the tick count leaves the
// last error as it is, and the try, which costs nothing unless something
// is thrown, catches what a simulated clock may throw in the host build.
template <typename CacheOf>
bool Cached(CacheOf cache_of, int32_t* flag) noexcept {
  try {
    // The tick first: nothing then needs keeping across the call.
    const uint32_t now = d::SystemClockNow();
    // Acquire order lets a thread that sees a pointer published with release order also see the
    // contents of the state behind it. A null pointer counts as a miss, and the caller goes on to
    // the guarded evaluation, which calls Instance().
    d::LibraryState* state = d::instance::state.load(std::memory_order_acquire);
    if (__builtin_expect(state == nullptr, 0)) return false;
    const d::ProtectFlagCache& cache = cache_of(*state);
    // With a last tick of 5000, tick 6000 is still answered from the cache and 6001 is not. Across
    // the wrap, a last tick of 0xFFFFFF00 and a tick of 0x100 differ by 0x200, or 512 ms, so the
    // cache answers. On a miss the flag is left unwritten.
    if (!d::CacheAnswers(cache, now)) return false;
    *flag = d::CachedFlag(cache);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

// The evaluations behind the cached answers, out of line, so that the
// answering path saves no register. Of external linkage, so that they keep
// the exports' own calling convention: the answering path then reaches
// them by a jump that leaves the caller's arguments where they are, and
// keeps nothing across the clock's call.
namespace dravolin::exported {
[[gnu::noinline]] int32_t EvaluateQProtectFlag() noexcept {
  return Guarded(kProtectWhenUnknown, [] { return GetProtectFlag(Instance(), Clock()); });
}
[[gnu::noinline]] int32_t EvaluatePProtectFlag(int32_t mode) noexcept {
  return Guarded(kProtectWhenUnknown, [&] { return GetQmvProtectFlag(Instance(), mode, Clock()); });
}
}  // namespace dravolin::exported

namespace {

// The contract's values of the list operations' outcomes: a name stored and
// a name already covered are both success, and so are an erasure and none.
int32_t InsertionResult(d::Insertion insertion) {
  switch (insertion) {
    case d::Insertion::kStored:
    case d::Insertion::kCovered:
      return DRAVOLIN_OK;
    case d::Insertion::kFull:
      return DRAVOLIN_LIST_FULL;
    case d::Insertion::kFailed:
      break;
  }
  return DRAVOLIN_FAILED;
}
int32_t ErasureResult(d::Erasure erasure) {
  switch (erasure) {
    case d::Erasure::kErased:
    case d::Erasure::kNoMatch:
      return DRAVOLIN_OK;
    case d::Erasure::kFailed:
      break;
  }
  return DRAVOLIN_FAILED;
}

// The failure values of the families.
constexpr int32_t kFailed = DRAVOLIN_FAILED;
constexpr int32_t kLogFailed = DRAVOLIN_LOG_FAILED;
// A name test has no separate error value: an exception reads as a name that is not in the list.
constexpr int32_t kNotListed = DRAVOLIN_NOT_LISTED;

}  // namespace

extern "C" {

int32_t CloseMemMap(void) noexcept {
  // Instance() is called inside the guarded body, here and in the exports below. Called outside
  // it, an exception from it would meet the noexcept of the export and end the process instead of
  // becoming the failure value.
  return d::Guarded(kFailed, [] { return d::Instance().CloseMainSection(); });
}
MainSegment* Q_GetShareData(void) noexcept {
  // The result type is spelled out because nullptr alone would deduce std::nullptr_t, not a
  // segment pointer.
  return d::Guarded<MainSegment*>(nullptr, [] { return d::Instance().AttachForCaller<MainSegment>(); });
}

int32_t AddDepend(uint32_t pid, int32_t key) noexcept {
  return d::Guarded(kFailed, [&] { return d::AddDepend(d::Instance(), pid, key); });
}
int32_t DelDepend(uint32_t pid, int32_t key) noexcept {
  return d::Guarded(kFailed, [&] {
    switch (d::DelDepend(d::Instance(), pid, key)) {
      case d::Removal::kNotRegistered:
        return int32_t{DRAVOLIN_NOT_REGISTERED};
      case d::Removal::kStillRegistered:
        return int32_t{DRAVOLIN_STILL_REGISTERED};
      case d::Removal::kFailed:
        break;
    }
    return kFailed;
  });
}
int32_t Q_SetProtectFlag(void) noexcept {
  return d::Guarded(d::kProtectWhenUnknown, [] { return d::SetProtectFlag(d::Instance()); });
}
int32_t Q_GetProtectCount(void) noexcept {
  return d::Guarded(kFailed, [] { return d::GetProtectCount(d::Instance()); });
}
int32_t Q_GetProtectFlag(void) noexcept {
  int32_t flag = 0;
  if (Cached([](d::LibraryState& s) -> const d::ProtectFlagCache& { return s.protect_flag_cache; }, &flag)) return flag;
  return d::exported::EvaluateQProtectFlag();
}

int32_t AddDependHwnd(void* window) noexcept {
  return d::Guarded(kFailed, [&] { return d::AddDependHwnd(d::Instance(), Stored(window)); });
}
int32_t DelDependHwnd(void* window) noexcept {
  return d::Guarded(kFailed, [&] { return d::DelDependHwnd(d::Instance(), Stored(window)); });
}

int32_t Q_SetPiece(int32_t value) noexcept {
  return d::Guarded(kFailed, [&] { return d::SetPiece(d::Instance(), value); });
}
int32_t Q_GetPiece(void) noexcept {
  // The result is the value itself, so an exception answers 0 instead of a failure code.
  return d::Guarded(0, [] { return d::GetPiece(d::Instance()); });
}
int32_t SetDefaultProtect(int32_t value) noexcept {
  return d::Guarded(kFailed, [&] { return d::SetDefaultProtect(d::Instance(), value); });
}
int32_t Q_SetClipBoardOwner(const char* text) noexcept {
  return d::Guarded(kFailed, [&] { return d::SetClipboardOwner(d::Instance(), text); });
}
int32_t Q_GetClipBoardOwner(char* out) noexcept {
  return d::Guarded(kFailed, [&] { return d::GetClipboardOwner(d::Instance(), out); });
}
int32_t SetDomain(const char* text) noexcept {
  return d::Guarded(kFailed, [&] { return d::SetDomain(d::Instance(), text); });
}
int32_t GetDomain(char* out) noexcept {
  return d::Guarded(kFailed, [&] { return d::GetDomain(d::Instance(), out); });
}
int32_t SetImagePath(const char* text) noexcept {
  return d::Guarded(kFailed, [&] { return d::SetImagePath(d::Instance(), text); });
}
int32_t GetImagePath(char* out) noexcept {
  return d::Guarded(kFailed, [&] { return d::GetImagePath(d::Instance(), out); });
}
int32_t IsOwnerProcessMe(const char* text) noexcept {
  // An exception answers 0, so a failed check does not claim ownership.
  return d::Guarded(0, [&] { return d::IsOwnerProcessMe(d::Instance(), text); });
}

void Q_SetProtect(int32_t code, int32_t value) noexcept {
  d::Guarded([&] { d::SetProtectOption(d::Instance(), code, value); });
}
int32_t Q_GetProtect(int32_t code) noexcept {
  return d::Guarded(0, [&] { return d::GetProtectOption(d::Instance(), code); });
}

#define DRAVOLIN_NAME_LIST(Insert, Erase, Test, list)                                                      \
  int32_t Insert(const char* name) noexcept {                                                              \
    return d::Guarded(kFailed, [&] { return InsertionResult(d::InsertName(d::Instance(), list, name)); }); \
  }                                                                                                        \
  int32_t Erase(const char* name) noexcept {                                                               \
    return d::Guarded(kFailed, [&] { return ErasureResult(d::EraseName(d::Instance(), list, name)); });    \
  }                                                                                                        \
  int32_t Test(const char* name) noexcept {                                                                \
    return d::Guarded(kNotListed, [&] { return d::IsNameListed(d::Instance(), list, name); });             \
  }
DRAVOLIN_NAME_LIST(InsertExceptProcess, EarseExceptProcess, IsExceptProcess, d::NameList::kExcept)
DRAVOLIN_NAME_LIST(InsertInjectExceptProcess, EarseInjectExceptProcess, IsInjectExceptProcess,
                   d::NameList::kInjectExcept)
DRAVOLIN_NAME_LIST(InsertClipboardExceptProcess, EarseClipboardExceptProcess, IsClipboardExceptProcess,
                   d::NameList::kClipboardExcept)
DRAVOLIN_NAME_LIST(QMVInsertProtectProcess, QMVEarseProtectProcess, QMVIsProtectProcess,
                   d::NameList::kQmvProtectProcess)
DRAVOLIN_NAME_LIST(QMVInsertProtectDocumentName, QMVEarseProtectDocumentName, QMVIsDocumentName,
                   d::NameList::kQmvDocumentName)
#undef DRAVOLIN_NAME_LIST

int32_t QMVSetConfigFilePath(const char* path) noexcept {
  return d::Guarded(kFailed, [&] { return d::SetQmvConfigPath(d::Instance(), path); });
}
int32_t QMVGetConfigFilePath(char* out) noexcept {
  return d::Guarded(kFailed, [&] { return d::GetQmvConfigPath(d::Instance(), out); });
}
int32_t QMVSetPolicy(int32_t code, int32_t value, const char* text) noexcept {
  return d::Guarded(kFailed, [&] { return d::SetQmvPolicy(d::Instance(), code, value, text); });
}
int32_t QMVGetPolicy(int32_t code, int32_t* value, char* text) noexcept {
  return d::Guarded(kFailed, [&] { return d::GetQmvPolicy(d::Instance(), code, value, text); });
}
int32_t AddQMVDepend(uint32_t pid) noexcept {
  return d::Guarded(kFailed, [&] { return d::AddQmvDepend(d::Instance(), pid); });
}
int32_t DelQMVDepend(uint32_t pid) noexcept {
  return d::Guarded(kFailed, [&] { return d::DelQmvDepend(d::Instance(), pid); });
}
int32_t P_GetProtectFlag(int32_t mode) noexcept {
  int32_t flag = 0;
  if (Cached([](d::LibraryState& s) -> const d::ProtectFlagCache& { return s.qmv_protect_flag_cache; }, &flag))
    return flag;
  return d::exported::EvaluatePProtectFlag(mode);
}

int32_t SetQAdminLog(int32_t pid, int32_t key_number, const char* short_text, const char* medium_text,
                     const char* key_name, const char* second_name, const char* key_code, const char* long_text,
                     const int32_t* values) noexcept {
  return d::Guarded(kLogFailed, [&] {
    // The texts are matched to the struct's fields by position, and all six have the same type, so
    // a swapped pair would still compile.
    const d::AdminLogTexts texts{short_text, medium_text, key_name, second_name, key_code, long_text};
    return d::SetAdminLog(d::Instance(), pid, key_number, texts, values);
  });
}
int32_t DelQAdminLog(int32_t pid, int32_t key_number, const char* key_name, const char* key_code) noexcept {
  return d::Guarded(kLogFailed, [&] { return d::DelAdminLog(d::Instance(), pid, key_number, key_name, key_code); });
}
int32_t GetQAdminLog(AdminLogRecord** records, int32_t* count) noexcept {
  // The caller supplies the pointer array; AttachAllSections passes one with room for
  // DRAVOLIN_ADMINLOG_RECORDS entries.
  return d::Guarded(kLogFailed, [&] { return d::GetAdminLog(d::Instance(), records, count); });
}

}  // extern "C"
