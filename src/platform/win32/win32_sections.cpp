#include <windows.h>

#include <sddl.h>

#include "platform/win32/win32_handles.h"
#include "platform/win32/win32_platform.h"

namespace dravolin::win32 {
namespace {

HANDLE H(OsHandle h) { return reinterpret_cast<HANDLE>(h); }
OsHandle ToOs(HANDLE h) { return reinterpret_cast<OsHandle>(h); }

// Low integrity, no write-up: sandboxed processes can open and write.
constexpr wchar_t kLowIntegrityLabel[] = L"S:(ML;;NW;;;LW)";

// Security of the shared objects: a null DACL (every account has full
// access) and the low-integrity label when it converts. It lives for the
// creating call only.
class SharedObjectSecurity {
 public:
  SharedObjectSecurity() {
    InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorDacl(&descriptor_, TRUE, nullptr, FALSE);
    PSECURITY_DESCRIPTOR converted = nullptr;
    if (ConvertStringSecurityDescriptorToSecurityDescriptorW(kLowIntegrityLabel, SDDL_REVISION_1, &converted,
                                                             nullptr)) {
      label_ = UniqueLocal(converted);
      BOOL present = FALSE;
      BOOL defaulted = FALSE;
      PACL sacl = nullptr;
      if (GetSecurityDescriptorSacl(converted, &present, &sacl, &defaulted) && present)
        SetSecurityDescriptorSacl(&descriptor_, TRUE, sacl, FALSE);
    }
    attributes_.nLength = sizeof(attributes_);
    attributes_.lpSecurityDescriptor = &descriptor_;
    attributes_.bInheritHandle = TRUE;
  }
  SECURITY_ATTRIBUTES* attributes() { return &attributes_; }

 private:
  SECURITY_DESCRIPTOR descriptor_{};
  UniqueLocal label_;  // owns the SACL that descriptor_ points into
  SECURITY_ATTRIBUTES attributes_{};
};

}  // namespace

OsHandle Sections::OpenSection(const char* name) { return ToOs(OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name)); }

OsHandle Sections::CreateSection(const char* name, std::uint32_t size, bool* existed) {
  SharedObjectSecurity security;
  // INVALID_HANDLE_VALUE asks for memory backed by the paging file. If the name exists, the old
  // section comes back with its own size, and only the last error tells, so it is read before
  // another call can change it.
  HANDLE h = CreateFileMappingA(INVALID_HANDLE_VALUE, security.attributes(), PAGE_READWRITE, 0, size, name);
  *existed = GetLastError() == ERROR_ALREADY_EXISTS;
  return h == INVALID_HANDLE_VALUE ? 0 : ToOs(h);
}

void* Sections::MapSection(OsHandle section, std::uint32_t size) {
  return MapViewOfFile(H(section), FILE_MAP_ALL_ACCESS, 0, 0, size);
}

bool Sections::UnmapSection(void* base) { return UnmapViewOfFile(base) != FALSE; }

void Sections::CloseHandle(OsHandle handle) { ::CloseHandle(H(handle)); }

OsHandle Sections::CreateNamedMutex(const char* name) {
  SharedObjectSecurity security;
  // FALSE means that the creator does not own the mutex yet and has to go through WaitMutex like
  // any other user.
  return ToOs(CreateMutexA(security.attributes(), FALSE, name));
}

OsHandle Sections::OpenNamedMutex(const char* name) {
  // MUTEX_MODIFY_STATE is the same bit as MUTANT_QUERY_STATE, so a mutex opened here can be waited
  // on and also passed to QueryMutex.
  return ToOs(OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, name));
}

LockWait Sections::WaitMutex(OsHandle mutex, std::uint32_t timeout_ms) {
  switch (WaitForSingleObject(H(mutex), timeout_ms)) {
    case WAIT_OBJECT_0:
      return LockWait::kAcquired;
    // The caller owns the mutex here too and has to release it; the former owner ended while
    // holding it, so the data it guards may be half written.
    case WAIT_ABANDONED:
      return LockWait::kAbandoned;
    case WAIT_TIMEOUT:
      return LockWait::kTimedOut;
    default:
      return LockWait::kFailed;
  }
}

void Sections::ReleaseMutex(OsHandle mutex) { ::ReleaseMutex(H(mutex)); }

namespace {

// The system's own queries of an object's state (ntdll): they read it
// without waiting, so a look changes nothing.
template <typename Info>
bool QueryObject(const char* query_name, OsHandle object, Info* info) {
  using Query = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
  const auto query =
      reinterpret_cast<Query>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), query_name)));
  ULONG length = 0;
  return query != nullptr && query(H(object), 0 /* basic information */, info, sizeof *info, &length) >= 0;
}

}  // namespace

// A mutant's count (1 when free), and whether its holder died holding it.
LockState Sections::QueryMutex(OsHandle mutex) {
  struct MutantBasicInformation {
    LONG CurrentCount;
    BOOLEAN OwnedByCaller;
    BOOLEAN AbandonedState;
  };
  MutantBasicInformation info{};
  if (!QueryObject("NtQueryMutant", mutex, &info)) return LockState::kUnknown;
  if (info.AbandonedState) return LockState::kAbandoned;
  return info.CurrentCount > 0 ? LockState::kFree : LockState::kHeld;
}

OsHandle Sections::CreateNamedEvent(const char* name, bool initially_set, bool* existed) {
  SharedObjectSecurity security;
  HANDLE h = CreateEventA(security.attributes(), TRUE, initially_set ? TRUE : FALSE, name);
  *existed = GetLastError() == ERROR_ALREADY_EXISTS;
  return ToOs(h);
}

// Also for an auto-reset event under the name, which a wait would reset.
bool Sections::IsEventSet(OsHandle event) {
  struct EventBasicInformation {
    int EventType;
    LONG EventState;
  };
  EventBasicInformation info{};
  return QueryObject("NtQueryEvent", event, &info) && info.EventState != 0;
}

void Sections::SetEvent(OsHandle event) { ::SetEvent(H(event)); }
void Sections::ResetEvent(OsHandle event) { ::ResetEvent(H(event)); }

}  // namespace dravolin::win32
