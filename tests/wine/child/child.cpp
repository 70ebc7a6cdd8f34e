// "Another process" for the Wine tests. It loads Dravolin.dll by name and
// runs its arguments as a sequence of commands, left to right:
//
//   attach             Q_GetShareData(), so that the main section stays alive
//   piece N            Q_SetPiece(N)
//   expect-piece N     fail unless Q_GetPiece() == N
//   domain TEXT        SetDomain(TEXT)
//   insert LIST NAME   insert into a list (except|inject|clipboard|qmvproc|qmvdoc)
//   listed LIST NAME   fail unless the list's test reports NAME as listed
//   unlisted LIST NAME fail unless it reports NAME as not listed
//   policy CODE N      fail unless QMVGetPolicy(CODE) yields N
//   qmv-self           AddQMVDepend(own process id)
//   log-self KEY       SetQAdminLog for the own process id with key number KEY
//   log-count N        fail unless GetQAdminLog lists N records
//   windows N visible|hidden   create N top-level windows
//   popup              a hidden owner window and a visible pop-up it owns
//   register KEY       AddDepend(own process id, KEY)
//   register-pid PID KEY  AddDepend(PID, KEY)
//   protect-flag N     fail unless Q_GetProtectFlag() == N
//   expect-qmv-flag M N  fail unless P_GetProtectFlag(M) == N
//   stress-depend I N  run N operations of plan I on the process table
//   stress-hwnd I N    run N operations of plan I on the window table
//   option-set C V     Q_SetProtect(C, V)
//   option-get C V     fail unless Q_GetProtect(C) == V
//   lang N             fail unless the user's default language is N (hex)
//   exercise-write PID        write the known picture of exercise.h (pid registered, a window of its own)
//   exercise-verify PID HWND  fail unless the picture is there, with HWND as the window entry
//   add-hwnd HWND / del-hwnd HWND   AddDependHwnd / DelDependHwnd of a handle given in hex
//   hold-locks NAME    take all four writer locks, set the event NAME, and hang
//   write-loop         call writing exports of every section forever (to be killed)
//   stress-shared I N  run N operations of plan I on process ids shared by all children
//   close-race MS      one thread sets and gets texts while another calls CloseMemMap, for MS
//   starved-lists      fill the address space, then call every list export with a 64 MB name
//   signal NAME        set the named event NAME
//   wait NAME          wait for the named event NAME (at most 60 s)
//   count NAME         release the named semaphore NAME once
//   sleep MS           sleep
//   desktop            make a hidden window and keep it: while this process
//                      lives, the prefix's desktop stays up
//   exit N             end now with exit code N
//   storm-writes KEY   AddDepend(own id, KEY), an inject-list insert and AddQMVDepend(own id)
//   last-error         every export keeps the last error and the FP control words
//   reload N           (alone, first) load, call and unload the library N times
//   half-create NAME   as the main section's creator would: take its writer
//                      lock, open its ready event, create the section; then
//                      set the event NAME and hang (to be killed before a store)
//   half-create-peer NAME  the same as a creator of a peer build, which
//                      knows no ready event
//   default-protect N  SetDefaultProtect(N)
//   expect-default N   fail unless DefaultProtect reads N
//   first-call-ms MS   time Q_GetPiece() as this process's first call; fail
//                      when it took MS milliseconds or more
//
// The exit code is 0 when every command succeeded, else 100 + the index of
// the last argument of the command that failed.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dravolin/layout.h"
#include "dravolin/results.h"
#include "exercise.h"
#include "guest_checks.h"
#include "test_window.h"

namespace {

using guest::EndedProcessId;
using guest::Export;
using guest::ListExport;
using guest::LogCount;
using guest::OpenNamedEvent;
using wine_test::NewTestWindow;

// The commands: each takes a fixed number of arguments and answers whether
// it succeeded. Those that hang or end the process never answer.
struct Command {
  const char* name;
  int arguments;
  bool (*run)(char** args);
};

int Int(const char* text) { return std::atoi(text); }
uint32_t Unsigned(const char* text, int base = 0) { return std::strtoul(text, nullptr, base); }

bool SetPiece(char** a) { return Export<int32_t(int32_t)>("Q_SetPiece")(Int(a[0])) == DRAVOLIN_OK; }
bool ExpectPiece(char** a) { return Export<int32_t()>("Q_GetPiece")() == Int(a[0]); }
bool SetDomain(char** a) { return Export<int32_t(const char*)>("SetDomain")(a[0]) == DRAVOLIN_OK; }
bool Insert(char** a) { return ListExport(a[0], "insert")(a[1]) == DRAVOLIN_OK; }
bool Listed(char** a) { return ListExport(a[0], "test")(a[1]) == DRAVOLIN_LISTED; }
bool Unlisted(char** a) { return ListExport(a[0], "test")(a[1]) == DRAVOLIN_NOT_LISTED; }
bool SetDefault(char** a) { return Export<int32_t(int32_t)>("SetDefaultProtect")(Int(a[0])) == DRAVOLIN_OK; }

// DefaultProtect as the section holds it, and the value wanted.
bool ExpectDefault(char** a) {
  const MainSegment* main = Export<MainSegment*()>("Q_GetShareData")();
  if (main != nullptr && main->DefaultProtect == Int(a[0])) return true;
  std::fprintf(stderr, "DefaultProtect is %d\n", main != nullptr ? main->DefaultProtect : -1);
  return false;
}

bool Policy(char** a) {
  int32_t value = 0;
  char text[512];
  Export<int32_t(int32_t, int32_t*, char*)>("QMVGetPolicy")(Int(a[0]), &value, text);
  return value == Int(a[1]);
}

bool LogSelf(char** a) {
  const int32_t values[6] = {1, 2, 3, 4, 5, 6};
  return Export<int32_t(int32_t, int32_t, const char*, const char*, const char*, const char*, const char*, const char*,
                        const int32_t*)>("SetQAdminLog")(static_cast<int32_t>(GetCurrentProcessId()), Int(a[0]),
                                                         "short", "medium", "child", "second", "code", "long text",
                                                         values) == DRAVOLIN_OK;
}

bool Windows(char** a) {
  const bool visible = std::strcmp(a[1], "visible") == 0;
  bool ok = true;
  for (int n = Int(a[0]); n > 0; --n) ok &= NewTestWindow(visible) != nullptr;
  return ok;
}

bool Popup(char**) {
  HWND owner = NewTestWindow(false);
  return owner != nullptr && NewTestWindow(true, WS_POPUP, owner) != nullptr;
}

bool RegisterPid(char** a) {
  return Export<int32_t(uint32_t, int32_t)>("AddDepend")(Unsigned(a[0]), Int(a[1])) == DRAVOLIN_OK;
}
bool Register(char** a) {
  return Export<int32_t(uint32_t, int32_t)>("AddDepend")(GetCurrentProcessId(), Int(a[0])) == DRAVOLIN_OK;
}

bool OptionGet(char** a) {
  const int32_t value = Export<int32_t(int32_t)>("Q_GetProtect")(Int(a[0]));
  if (value != Int(a[1])) std::fprintf(stderr, "Q_GetProtect(%s) = %d\n", a[0], value);
  return value == Int(a[1]);
}

bool ExerciseWrite(char** a) {
  HWND window = NewTestWindow(false);
  const std::string error = exercise::Write(exercise::Exports(guest::Library()), Unsigned(a[0]), window);
  if (!error.empty()) std::fprintf(stderr, "%s\n", error.c_str());
  return error.empty();
}

bool ExerciseVerify(char** a) {
  const std::string error = exercise::Verify(exercise::Exports(guest::Library()), Unsigned(a[0]), Unsigned(a[1], 16));
  if (!error.empty()) std::fprintf(stderr, "differs: %s\n", error.c_str());
  return error.empty();
}

// A handle stored in 32 bits, made native by sign extension.
void* StoredWindow(const char* hex) {
  return reinterpret_cast<void*>(static_cast<intptr_t>(static_cast<int32_t>(Unsigned(hex, 16))));
}
bool AddHwnd(char** a) {
  Export<void*()>("Q_GetShareData")();
  return Export<int32_t(void*)>("AddDependHwnd")(StoredWindow(a[0])) == DRAVOLIN_OK;
}
bool DelHwnd(char** a) {
  Export<void*()>("Q_GetShareData")();
  return Export<int32_t(void*)>("DelDependHwnd")(StoredWindow(a[0])) == DRAVOLIN_OK;
}

bool Signal(char** a) {
  HANDLE e = OpenNamedEvent(a[0]);
  SetEvent(e);
  CloseHandle(e);
  return true;
}

bool Count(char** a) {
  HANDLE semaphore = OpenSemaphoreA(SEMAPHORE_MODIFY_STATE, FALSE, a[0]);
  const bool ok = semaphore != nullptr && ReleaseSemaphore(semaphore, 1, nullptr);
  if (semaphore != nullptr) CloseHandle(semaphore);
  return ok;
}

bool Wait(char** a) {
  HANDLE e = OpenNamedEvent(a[0]);
  const bool ok = WaitForSingleObject(e, 60000) == WAIT_OBJECT_0;
  CloseHandle(e);
  return ok;
}

bool LastError(char**) {
  const DWORD ended = EndedProcessId();
  return ended != 0 && guest::LastErrorKept(guest::Library(), ended);
}

const Command kCommands[] = {
    {"attach", 0, [](char**) { return Export<void*()>("Q_GetShareData")() != nullptr; }},
    {"piece", 1, SetPiece},
    {"expect-piece", 1, ExpectPiece},
    {"domain", 1, SetDomain},
    {"default-protect", 1, SetDefault},
    {"expect-default", 1, ExpectDefault},
    {"insert", 2, Insert},
    {"listed", 2, Listed},
    {"unlisted", 2, Unlisted},
    {"policy", 2, Policy},
    {"qmv-self", 0,
     [](char**) { return Export<int32_t(uint32_t)>("AddQMVDepend")(GetCurrentProcessId()) == DRAVOLIN_OK; }},
    {"log-self", 1, LogSelf},
    {"log-count", 1, [](char** a) { return LogCount() == Int(a[0]); }},
    {"windows", 2, Windows},
    {"popup", 0, Popup},
    {"register-pid", 2, RegisterPid},
    {"register", 1, Register},
    {"expect-qmv-flag", 2,
     [](char** a) { return Export<int32_t(int32_t)>("P_GetProtectFlag")(Int(a[0])) == Int(a[1]); }},
    {"protect-flag", 1, [](char** a) { return Export<int32_t()>("Q_GetProtectFlag")() == Int(a[0]); }},
    {"stress-depend", 2, [](char** a) { return guest::StressDepend(Int(a[0]), Int(a[1])); }},
    {"stress-hwnd", 2, [](char** a) { return guest::StressHwnd(Int(a[0]), Int(a[1])); }},
    {"option-set", 2,
     [](char** a) { return Export<void(int32_t, int32_t)>("Q_SetProtect")(Int(a[0]), Int(a[1])), true; }},
    {"option-get", 2, OptionGet},
    {"exercise-write", 1, ExerciseWrite},
    {"exercise-verify", 2, ExerciseVerify},
    {"add-hwnd", 1, AddHwnd},
    {"del-hwnd", 1, DelHwnd},
    {"hold-locks", 1, [](char** a) -> bool { guest::HoldLocks(a[0]); }},
    {"write-loop", 0, [](char**) -> bool { guest::WriteLoop(); }},
    {"stress-shared", 2, [](char** a) { return guest::StressShared(Int(a[0]), Int(a[1])); }},
    {"close-race", 1, [](char** a) { return guest::CloseRace(static_cast<DWORD>(Int(a[0]))); }},
    {"starved-lists", 0, [](char**) { return guest::StarvedLists(); }},
    {"lang", 1, [](char** a) { return GetUserDefaultLangID() == Unsigned(a[0], 16); }},
    {"signal", 1, Signal},
    {"count", 1, Count},
    {"wait", 1, Wait},
    {"desktop", 0, [](char**) { return NewTestWindow(false) != nullptr; }},
    {"sleep", 1, [](char** a) { return Sleep(static_cast<DWORD>(Int(a[0]))), true; }},
    {"storm-writes", 1, [](char** a) { return guest::StormWrites(guest::Library(), Int(a[0])); }},
    {"last-error", 0, LastError},
    {"half-create", 1, [](char** a) -> bool { guest::HalfCreate(a[0], true); }},
    {"half-create-peer", 1, [](char** a) -> bool { guest::HalfCreate(a[0], false); }},
    {"first-call-ms", 1, [](char** a) { return guest::FirstCallWithin(std::atof(a[0])); }},
    {"exit", 1, [](char** a) -> bool { std::exit(Int(a[0])); }},
};

const Command* FindCommand(const char* name) {
  for (const Command& c : kCommands)
    if (std::strcmp(c.name, name) == 0) return &c;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything loads the library: this command loads it itself.
  if (argc == 3 && std::strcmp(argv[1], "reload") == 0) return guest::Reload(std::atoi(argv[2])) ? 0 : 1;
  guest::Library() = LoadLibraryA("Dravolin.dll");
  if (guest::Library() == nullptr) return 97;
  for (int i = 1; i < argc; ++i) {
    const Command* command = FindCommand(argv[i]);
    if (command == nullptr || i + command->arguments >= argc) {
      std::fprintf(stderr, "%s command %s\n", command == nullptr ? "unknown" : "too few arguments for", argv[i]);
      return 99;
    }
    if (!command->run(argv + i + 1)) return 100 + i + command->arguments;
    i += command->arguments;
  }
  return 0;
}
