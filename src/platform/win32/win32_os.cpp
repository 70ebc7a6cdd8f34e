// Win32 implementation of the OS seam. Each method is one system service;
// the library's rules live above this layer.
#include "platform/win32/win32_os.h"

#include <windows.h>
#include <sddl.h>
#include <shellapi.h>

#include <cstdio>

namespace dravolin {
namespace {

// These four only cast between the seam's integer types and the Win32 ones; a null handle becomes
// 0 and the reverse.
HANDLE H(OsHandle h) { return reinterpret_cast<HANDLE>(h); }
OsHandle ToOs(HANDLE h) { return reinterpret_cast<OsHandle>(h); }
HWND W(WindowHandle w) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(w)); }
HKEY K(RegKey k) { return reinterpret_cast<HKEY>(k); }

// Any function of this module: its address names the module.
void ModuleAnchor() {}

// Low integrity, no write-up: sandboxed processes can open and write.
constexpr wchar_t kLowIntegrityLabel[] = L"S:(ML;;NW;;;LW)";

// Security for the created kernel objects: a null DACL (every account has
// full access) and the low-integrity mandatory label when it converts. The
// descriptors live for the creating call only.
class SharedObjectSecurity {
 public:
  SharedObjectSecurity() {
    InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION);
    // TRUE with a null pointer sets a DACL that is present but null. With FALSE the object would
    // get the default DACL of the creator's token instead.
    SetSecurityDescriptorDacl(&descriptor_, TRUE, nullptr, FALSE);
    // A failure here is not fatal: the object is then created with the null DACL and no label.
    if (ConvertStringSecurityDescriptorToSecurityDescriptorW(kLowIntegrityLabel, SDDL_REVISION_1,
                                                             &label_, nullptr)) {
      BOOL present = FALSE, defaulted = FALSE;
      PACL sacl = nullptr;
      if (GetSecurityDescriptorSacl(label_, &present, &sacl, &defaulted) && present) {
        // The descriptor stores the pointer and does not copy the list, so label_ must stay
        // allocated for as long as descriptor_ is in use.
        SetSecurityDescriptorSacl(&descriptor_, TRUE, sacl, FALSE);
      }
    }
    attributes_.nLength = sizeof(attributes_);
    attributes_.lpSecurityDescriptor = &descriptor_;
    // Child processes started with handle inheritance receive these handles too.
    attributes_.bInheritHandle = TRUE;
  }
  ~SharedObjectSecurity() {
    // The conversion allocates the descriptor with LocalAlloc, which leaves the freeing to this
    // class.
    if (label_ != nullptr) LocalFree(label_);
  }
  // attributes_ points at descriptor_ inside the same object, so a copy would still refer to the
  // original's descriptor.
  SharedObjectSecurity(const SharedObjectSecurity&) = delete;
  SharedObjectSecurity& operator=(const SharedObjectSecurity&) = delete;
  SECURITY_ATTRIBUTES* attributes() { return &attributes_; }

 private:
  SECURITY_DESCRIPTOR descriptor_{};
  PSECURITY_DESCRIPTOR label_ = nullptr;
  SECURITY_ATTRIBUTES attributes_{};
};

}  // namespace

// Opens an existing section only; 0 means that it could not be opened.
OsHandle Win32Os::OpenSection(const char* name) {
  return ToOs(OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name));
}

OsHandle Win32Os::CreateSection(const char* name, std::uint32_t size, bool* existed) {
  SharedObjectSecurity security;
  // INVALID_HANDLE_VALUE asks for memory backed by the paging file. If the name exists, the
  // existing section comes back with its own size and security. The last error must be read
  // straight after this call, before another one can overwrite it.
  HANDLE h = CreateFileMappingA(INVALID_HANDLE_VALUE, security.attributes(), PAGE_READWRITE, 0, size, name);
  *existed = GetLastError() == ERROR_ALREADY_EXISTS;
  return h == INVALID_HANDLE_VALUE ? 0 : ToOs(h);
}

// Maps from the start of the section. A size of 0 maps all of it, and a failure gives null.
void* Win32Os::MapSection(OsHandle section, std::uint32_t size) {
  return MapViewOfFile(H(section), FILE_MAP_ALL_ACCESS, 0, 0, size);
}

bool Win32Os::UnmapSection(void* base) { return UnmapViewOfFile(base) != FALSE; }

// The leading :: reaches the Win32 function; without it the method would name itself.
void Win32Os::CloseHandle(OsHandle handle) { ::CloseHandle(H(handle)); }

OsHandle Win32Os::CreateNamedMutex(const char* name) {
  SharedObjectSecurity security;
  // FALSE leaves the mutex unowned, so the creator has to take it with WaitMutex like everyone
  // else. An existing mutex of that name is opened instead.
  return ToOs(CreateMutexA(security.attributes(), FALSE, name));
}

LockWait Win32Os::WaitMutex(OsHandle mutex, std::uint32_t timeout_ms) {
  switch (WaitForSingleObject(H(mutex), timeout_ms)) {
    case WAIT_OBJECT_0: return LockWait::kAcquired;
    // The caller owns the mutex here as well and must release it, but the former owner ended while
    // holding it, so the shared state may be half changed.
    case WAIT_ABANDONED: return LockWait::kAbandoned;
    case WAIT_TIMEOUT: return LockWait::kTimedOut;
    default: return LockWait::kFailed;
  }
}

void Win32Os::ReleaseMutex(OsHandle mutex) { ::ReleaseMutex(H(mutex)); }

// Gone means: no such process, or it has exited. A process we may not open
// is alive; a caller of low integrity must not wipe the state of processes
// above it. The handle count is not used: Wine reports 0 for live processes.
Liveness Win32Os::ProbeProcess(std::uint32_t pid) {
  // SYNCHRONIZE is needed for the wait below, and the query right for the exit code.
  HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (process == nullptr) {
    // ERROR_INVALID_PARAMETER is how OpenProcess reports a pid that does not exist, and also pid
    // 0. Other errors, such as access denied, count as alive.
    return GetLastError() == ERROR_INVALID_PARAMETER ? Liveness::kGone : Liveness::kAlive;
  }
  // An exited process can still be opened while someone holds a handle to it, so opening proves
  // nothing. Its handle is signalled on exit, and a timeout of 0 tests that without blocking.
  const DWORD wait = WaitForSingleObject(process, 0);
  Liveness result = Liveness::kAlive;
  if (wait == WAIT_OBJECT_0) {
    result = Liveness::kGone;
  } else if (wait == WAIT_FAILED) {
    DWORD code = 0;
    // Used when the wait itself fails. If no exit code can be read, the process stays counted as
    // alive.
    if (GetExitCodeProcess(process, &code) && code != STILL_ACTIVE) result = Liveness::kGone;
  }
  ::CloseHandle(process);
  return result;
}

// Wraps to 0 after about 49.7 days, so compare times by unsigned difference: from 0xFFFFFFF0 to
// 0x10 is 0x20, or 32 ms.
std::uint32_t Win32Os::TickCount() { return GetTickCount(); }

bool Win32Os::ModulePath(bool library, char* buffer, std::size_t capacity) {
  // The library's own module is the one that holds this very function.
  HMODULE module = nullptr;
  // The address flag makes the call take a code address in place of a name. The refcount flag
  // means that no FreeLibrary is owed. For library == false the module stays null, which names the
  // executable.
  if (library && !GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                         GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                     reinterpret_cast<LPCSTR>(&ModuleAnchor), &module)) {
    buffer[0] = '\0';
    return false;
  }
  const DWORD n = GetModuleFileNameA(module, buffer, static_cast<DWORD>(capacity));
  if (n == 0 || n >= capacity) {  // failed or cut: treat as no path
    buffer[0] = '\0';
    return false;
  }
  return true;
}

void Win32Os::LowerAnsi(char* text, std::size_t length) {
  // length counts bytes, and the text needs no terminator.
  if (length) CharLowerBuffA(text, static_cast<DWORD>(length));
}

bool Win32Os::IsLeadByte(std::uint8_t byte) { return IsDBCSLeadByte(byte) != FALSE; }

namespace {
struct EnumContext {
  Os::WindowVisitor visit;
  void* context;
};
// Turns the Win32 callback back into the seam's visitor; FALSE from it ends the enumeration.
BOOL CALLBACK EnumThunk(HWND window, LPARAM param) {
  auto* c = reinterpret_cast<EnumContext*>(param);
  return c->visit(static_cast<WindowHandle>(reinterpret_cast<std::uintptr_t>(window)), c->context) ? TRUE
                                                                                                  : FALSE;
}
}  // namespace

void Win32Os::EnumTopLevelWindows(WindowVisitor visit, void* context) {
  // The context can live on the stack because EnumWindows returns only after its last callback.
  EnumContext c{visit, context};
  EnumWindows(EnumThunk, reinterpret_cast<LPARAM>(&c));
}

std::uint32_t Win32Os::WindowProcessId(WindowHandle window) {
  DWORD pid = 0;
  // 0 for a handle that is not a window.
  if (GetWindowThreadProcessId(W(window), &pid) == 0) return 0;
  return pid;
}

bool Win32Os::IsWindow(WindowHandle window) { return ::IsWindow(W(window)) != FALSE; }
bool Win32Os::IsWindowVisible(WindowHandle window) { return ::IsWindowVisible(W(window)) != FALSE; }
// GetParent gives the parent of a child window but the owner of a popup, and null, here 0, when
// there is neither.
WindowHandle Win32Os::ParentWindow(WindowHandle window) {
  return static_cast<WindowHandle>(reinterpret_cast<std::uintptr_t>(GetParent(W(window))));
}

// The predefined roots are constants that need no opening first. A value outside the enumeration
// gives 0.
RegKey Win32Os::RootKey(RegRoot root) {
  HKEY key = nullptr;
  switch (root) {
    case RegRoot::kClassesRoot: key = HKEY_CLASSES_ROOT; break;
    case RegRoot::kCurrentUser: key = HKEY_CURRENT_USER; break;
    case RegRoot::kLocalMachine: key = HKEY_LOCAL_MACHINE; break;
    case RegRoot::kUsers: key = HKEY_USERS; break;
    case RegRoot::kPerformanceData: key = HKEY_PERFORMANCE_DATA; break;
    case RegRoot::kCurrentConfig: key = HKEY_CURRENT_CONFIG; break;
    case RegRoot::kDynData: key = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000006)); break;
  }
  return reinterpret_cast<RegKey>(key);
}

// Registry calls return their error code directly instead of through GetLastError, so it is passed
// on as it is. The key is 0 unless the open succeeded.
long Win32Os::OpenRegKey(RegKey root, const char* path, std::uint32_t access, RegKey* key) {
  HKEY out = nullptr;
  const LONG r = RegOpenKeyExA(K(root), path, 0, access, &out);
  *key = r == ERROR_SUCCESS ? reinterpret_cast<RegKey>(out) : 0;
  return r;
}

long Win32Os::CreateRegKey(RegKey root, const char* path, RegKey* key) {
  HKEY out = nullptr;
  // The class parameter is a pointer to non-const char, so a string literal cannot be passed
  // directly.
  char no_class[] = "";
  // Opens the key if it already exists, and creates missing keys along the path as well.
  const LONG r = RegCreateKeyExA(K(root), path, 0, no_class, REG_OPTION_NON_VOLATILE, 0, nullptr, &out, nullptr);
  *key = r == ERROR_SUCCESS ? reinterpret_cast<RegKey>(out) : 0;
  return r;
}

long Win32Os::SetRegValue(RegKey key, const char* name, std::uint32_t type, const void* data,
                          std::uint32_t size) {
  // size is in bytes and, for string types, has to include the terminator.
  return RegSetValueExA(K(key), name, 0, type, static_cast<const BYTE*>(data), size);
}

long Win32Os::QueryRegValue(RegKey key, const char* name, void* data, std::uint32_t* size) {
  DWORD type = 0;
  // size goes in as the buffer's capacity and comes out as the value's size. With null data, or a
  // buffer that is too small, it is the size needed. The value's type is not reported.
  DWORD n = *size;
  const LONG r = RegQueryValueExA(K(key), name, nullptr, &type, static_cast<BYTE*>(data), &n);
  *size = n;
  return r;
}

void Win32Os::CloseRegKey(RegKey key) { ::RegCloseKey(K(key)); }

// CallNamedPipeA's steps, with the server checked between connecting and
// sending: whoever first creates a pipe of that name would otherwise get
// the request and choose the answer.
bool Win32Os::TransactPipe(const char* name, const void* request, std::uint32_t request_size, void* reply,
                           std::uint32_t reply_size, std::uint32_t timeout_ms, ServerCheck accept, void* context) {
  HANDLE pipe = INVALID_HANDLE_VALUE;
  for (;;) {
    pipe = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (pipe != INVALID_HANDLE_VALUE) break;
    // Only a busy pipe is worth waiting for; a missing one fails at once. After a successful wait
    // another client may take the free instance first, so the open is tried again.
    if (GetLastError() != ERROR_PIPE_BUSY || !WaitNamedPipeA(name, timeout_ms)) return false;
  }
  bool ok = false;
  DWORD mode = PIPE_READMODE_MESSAGE;
  ULONG server = 0;
  char image[MAX_PATH];
  DWORD image_length = MAX_PATH;
  // TransactNamedPipe needs message read mode on the client's end. The server's pid comes from the
  // connected pipe itself, so the check concerns the process behind this connection.
  if (SetNamedPipeHandleState(pipe, &mode, nullptr, nullptr) && GetNamedPipeServerProcessId(pipe, &server)) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, server);
    char long_image[MAX_PATH];
    // The request is sent only if each step succeeds. accept sees the long form of the path, so a
    // short 8.3 name does not spoil a comparison.
    if (process != nullptr && QueryFullProcessImageNameA(process, 0, image, &image_length) &&
        LongPath(image, long_image, sizeof long_image) && accept(long_image, context)) {
      DWORD read = 0;
      // A reply larger than reply_size makes the call fail, and the method then returns false even
      // though the server has already handled the request.
      ok = TransactNamedPipe(pipe, const_cast<void*>(request), request_size, reply, reply_size, &read, nullptr) !=
           FALSE;
    }
    if (process != nullptr) ::CloseHandle(process);
  }
  ::CloseHandle(pipe);
  return ok;
}

bool Win32Os::LongPath(const char* path, char* buffer, std::size_t capacity) {
  // Too small a buffer returns the needed size and success returns the length without terminator,
  // so n < capacity means that the path is complete.
  const DWORD n = GetLongPathNameA(path, buffer, static_cast<DWORD>(capacity));
  return n != 0 && n < capacity;
}

OsHandle Win32Os::ShellExecuteElevated(const char* file, const char* parameters) {
  SHELLEXECUTEINFOA info{};
  info.cbSize = sizeof(info);
  // The first flag makes the call hand over a process handle, which the caller must close. The
  // second suppresses the system's error boxes.
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = "runas";
  info.lpFile = file;
  info.lpParameters = parameters;
  info.nShow = SW_SHOWNORMAL;
  ShellExecuteExA(&info);
  // info starts zeroed, so a refused prompt or a failed start gives 0.
  return ToOs(info.hProcess);
}

// Blocks without a time limit and leaves the handle open.
void Win32Os::WaitForProcessEnd(OsHandle process) { WaitForSingleObject(H(process), INFINITE); }

// True for directories too; a path whose attributes cannot be read counts as missing.
bool Win32Os::FileExists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

bool Win32Os::SystemDirectory(char* buffer, std::size_t capacity) {
  const UINT n = GetSystemDirectoryA(buffer, static_cast<UINT>(capacity));
  if (n == 0 || n >= capacity) {
    buffer[0] = '\0';
    return false;
  }
  return true;
}

bool Win32Os::SystemWow64Directory(char* buffer, std::size_t capacity) {
  using Fn = UINT(WINAPI*)(LPSTR, UINT);
  auto fn = reinterpret_cast<Fn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32"), "GetSystemWow64DirectoryA")));
  buffer[0] = '\0';
  if (fn == nullptr) return false;
  const UINT n = fn(buffer, static_cast<UINT>(capacity));
  if (n == 0 || n >= capacity) buffer[0] = '\0';
  // True as soon as the function exists. On a system without a WOW64 directory the call returns 0,
  // so the answer is true with an empty buffer.
  return true;
}

std::uint16_t Win32Os::NativeProcessorArchitecture() {
  using Fn = void(WINAPI*)(LPSYSTEM_INFO);
  auto fn = reinterpret_cast<Fn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetNativeSystemInfo")));
  SYSTEM_INFO info{};
  // The native call reports the real processor even to a 32-bit process under WOW64; GetSystemInfo
  // serves where it is absent.
  if (fn != nullptr) {
    fn(&info);
  } else {
    GetSystemInfo(&info);
  }
  return info.wProcessorArchitecture;
}

std::uint32_t Win32Os::VersionInfoSize(const char* path, std::uint32_t* handle) {
  // The API wants a pointer to DWORD, a different type from std::uint32_t, hence the local copy. A
  // size of 0 means no readable version data.
  DWORD h = 0;
  const DWORD n = GetFileVersionInfoSizeA(path, &h);
  *handle = h;
  return n;
}

bool Win32Os::VersionInfo(const char* path, std::uint32_t handle, std::uint32_t size, void* block) {
  return GetFileVersionInfoA(path, handle, size, block) != FALSE;
}

bool Win32Os::VersionQuery(const void* block, const char* sub_block, const void** value, std::uint32_t* length) {
  void* out = nullptr;
  UINT n = 0;
  // The result points into the block, so the block must outlive it. On failure the caller's
  // outputs are left untouched.
  if (!VerQueryValueA(block, sub_block, &out, &n)) return false;
  *value = out;
  *length = n;
  return true;
}

std::uint16_t Win32Os::UserDefaultLangId() { return GetUserDefaultLangID(); }

}  // namespace dravolin
