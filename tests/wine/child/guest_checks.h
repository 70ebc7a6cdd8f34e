// The child's checks of the library as a guest in its host: reloads in a
// loop, the first writes of a start-up storm, and the caller's last error
// and floating-point control words across every export.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "dravolin/layout.h"
#include "exports/export_list.h"

namespace guest {

template <typename Fn>
Fn* Find(HMODULE dll, const char* name) {
  return reinterpret_cast<Fn*>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
}

// What a process holds, each read so that growth shows: committed bytes of
// mapped views, the lowest free handle value and the lowest free TLS index.
struct Holdings {
  std::uint64_t mapped_bytes = 0;
  std::uintptr_t next_handle = 0;
  DWORD next_tls_index = 0;

  static Holdings Now() {
    Holdings h;
    MEMORY_BASIC_INFORMATION info;
    for (char* at = nullptr; VirtualQuery(at, &info, sizeof info) == sizeof info; at += info.RegionSize) {
      if (info.Type == MEM_MAPPED && info.State == MEM_COMMIT) h.mapped_bytes += info.RegionSize;
      if (static_cast<char*>(info.BaseAddress) + info.RegionSize < at) break;  // wrapped
    }
    HANDLE probe = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    h.next_handle = reinterpret_cast<std::uintptr_t>(probe);
    CloseHandle(probe);
    h.next_tls_index = TlsAlloc();
    TlsFree(h.next_tls_index);
    return h;
  }
  bool operator==(const Holdings& o) const {
    return mapped_bytes == o.mapped_bytes && next_handle == o.next_handle && next_tls_index == o.next_tls_index;
  }
  void Print(const char* when) const {
    std::printf("%s: %llu mapped bytes, next handle 0x%llx, next TLS index %lu\n", when,
                static_cast<unsigned long long>(mapped_bytes), static_cast<unsigned long long>(next_handle),
                static_cast<unsigned long>(next_tls_index));
  }
};

// Loads the library, makes a first call of each section's family and
// unloads it, `cycles` times. The process must live, hold no more after the
// last cycle than after the first, and a pointer from the first cycle must
// still read the live main section.
inline bool Reload(int cycles) {
  MainSegment* first_view = nullptr;
  Holdings after_first;
  for (int cycle = 1; cycle <= cycles; ++cycle) {
    HMODULE dll = LoadLibraryA("Dravolin.dll");
    if (dll == nullptr) return std::printf("load %d failed\n", cycle), false;
    MainSegment* view = Find<MainSegment*()>(dll, "Q_GetShareData")();
    Find<int32_t()>(dll, "Q_GetPiece")();
    Find<int32_t(const char*)>(dll, "IsInjectExceptProcess")("reload.exe");
    Find<int32_t(const char*)>(dll, "QMVIsDocumentName")("reload.doc");
    AdminLogRecord* records[DRAVOLIN_ADMINLOG_RECORDS];
    int32_t count = 0;
    Find<int32_t(AdminLogRecord**, int32_t*)>(dll, "GetQAdminLog")(records, &count);
    if (cycle == 1) first_view = view;
    FreeLibrary(dll);
    if (cycle == 1) after_first = Holdings::Now();
  }
  const Holdings after_last = Holdings::Now();
  after_first.Print("after 1 cycle");
  after_last.Print(("after " + std::to_string(cycles) + " cycles").c_str());
  HMODULE dll = LoadLibraryA("Dravolin.dll");
  const int32_t piece = static_cast<int32_t>(GetCurrentProcessId()) ^ 0x5EED;
  Find<int32_t(int32_t)>(dll, "Q_SetPiece")(piece);
  const bool live = first_view != nullptr && first_view->Piece == piece;
  std::printf("first cycle's view %s the live state\n", live ? "reads" : "does not read");
  return live && after_first == after_last;
}

// The first calls of a process in a start-up storm: one registration, one
// list insert and one document-protection registration.
inline bool StormWrites(HMODULE dll, int32_t key) {
  const DWORD pid = GetCurrentProcessId();
  const std::string name = "storm-" + std::to_string(pid) + ".exe";
  return Find<int32_t(uint32_t, int32_t)>(dll, "AddDepend")(pid, key) == DRAVOLIN_OK &&
         Find<int32_t(const char*)>(dll, "InsertInjectExceptProcess")(name.c_str()) == DRAVOLIN_OK &&
         Find<int32_t(uint32_t)>(dll, "AddQMVDepend")(pid) == DRAVOLIN_OK;
}

inline std::uint16_t X87ControlWord() {
  std::uint16_t cw;
  __asm__ volatile("fnstcw %0" : "=m"(cw));
  return cw;
}
inline void SetX87ControlWord(std::uint16_t cw) { __asm__ volatile("fldcw %0" : : "m"(cw)); }
inline std::uint32_t Mxcsr() {
  std::uint32_t csr;
  __asm__ volatile("stmxcsr %0" : "=m"(csr));
  return csr;
}
inline void SetMxcsr(std::uint32_t csr) { __asm__ volatile("ldmxcsr %0" : : "m"(csr)); }

// Every export, with a marker in the thread's last error and unusual
// floating-point control words set before it: on its first call in this
// process and again in steady state, with an ended process registered.
// Prints each export that changed one, and answers whether none did.
inline bool LastErrorKept(HMODULE dll, DWORD ended_pid) {
  static char out[4096];
  static int32_t value;
  static AdminLogRecord* records[DRAVOLIN_ADMINLOG_RECORDS];
  static int32_t count;
  static DWORD gone;
  static HMODULE lib;
  static HWND window;
  gone = ended_pid;
  lib = dll;
  window = CreateWindowExA(0, "STATIC", "guest", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  static const int32_t values[6] = {1, 2, 3, 4, 5, 6};
#define CALL(name, type, ...)                          \
  {                                                    \
#name, [] { Find<type>(lib, #name)(__VA_ARGS__); } \
  }
  struct Call {
    const char* name;
    void (*run)();
  };
  static const Call calls[] = {
      CALL(AddDepend, int32_t(uint32_t, int32_t), gone, 3),  // first calls attach: 183 or 0 before
      CALL(AddQMVDepend, int32_t(uint32_t), gone),
      CALL(SetQAdminLog,
           int32_t(int32_t, int32_t, const char*, const char*, const char*, const char*, const char*, const char*,
                   const int32_t*),
           static_cast<int32_t>(gone), 9, "s", "m", "k", "n", "c", "l", values),
      CALL(InsertInjectExceptProcess, int32_t(const char*), "guest.exe"),
      CALL(Q_GetShareData, MainSegment * ()),
      CALL(Q_SetProtectFlag, int32_t()),  // sweeps: the ended process's open fails with 87
      CALL(Q_GetProtectCount, int32_t()),
      CALL(Q_GetProtectFlag, int32_t()),
      CALL(DelDepend, int32_t(uint32_t, int32_t), gone + 4, 3),
      CALL(AddDependHwnd, int32_t(void*), window),
      CALL(DelDependHwnd, int32_t(void*), window),
      CALL(Q_SetPiece, int32_t(int32_t), 5),
      CALL(Q_GetPiece, int32_t()),
      CALL(SetDefaultProtect, int32_t(int32_t), 1),
      CALL(Q_SetClipBoardOwner, int32_t(const char*), "C:\\x.exe"),
      CALL(Q_GetClipBoardOwner, int32_t(char*), out),
      CALL(SetDomain, int32_t(const char*), "corp"),
      CALL(GetDomain, int32_t(char*), out),
      CALL(SetImagePath, int32_t(const char*), "C:\\i.png"),
      CALL(GetImagePath, int32_t(char*), out),
      CALL(IsOwnerProcessMe, int32_t(const char*), "C:\\x.exe"),
      CALL(Q_SetProtect, void(int32_t, int32_t), 1005, 3),
      CALL(Q_GetProtect, int32_t(int32_t), 1005),
      CALL(InsertExceptProcess, int32_t(const char*), "guest.exe"),
      CALL(EarseExceptProcess, int32_t(const char*), "C:\\guest.exe"),
      CALL(IsExceptProcess, int32_t(const char*), "C:\\c.exe"),
      CALL(EarseInjectExceptProcess, int32_t(const char*), "C:\\guest.exe"),
      CALL(IsInjectExceptProcess, int32_t(const char*), "C:\\c.exe"),
      CALL(InsertClipboardExceptProcess, int32_t(const char*), "guest.exe"),
      CALL(EarseClipboardExceptProcess, int32_t(const char*), "C:\\guest.exe"),
      CALL(IsClipboardExceptProcess, int32_t(const char*), "C:\\c.exe"),
      CALL(QMVInsertProtectProcess, int32_t(const char*), "guest.exe"),
      CALL(QMVEarseProtectProcess, int32_t(const char*), "C:\\guest.exe"),
      CALL(QMVIsProtectProcess, int32_t(const char*), "C:\\c.exe"),
      CALL(QMVInsertProtectDocumentName, int32_t(const char*), "a.doc"),
      CALL(QMVEarseProtectDocumentName, int32_t(const char*), "a.doc"),
      CALL(QMVIsDocumentName, int32_t(const char*), "c.doc"),
      CALL(QMVSetConfigFilePath, int32_t(const char*), "C:\\q.ini"),
      CALL(QMVGetConfigFilePath, int32_t(char*), out),
      CALL(QMVSetPolicy, int32_t(int32_t, int32_t, const char*), 1000, 0, "text"),
      CALL(QMVGetPolicy, int32_t(int32_t, int32_t*, char*), 1005, &value, out),
      CALL(DelQMVDepend, int32_t(uint32_t), gone + 4),
      CALL(P_GetProtectFlag, int32_t(int32_t), 1),  // sweeps too
      CALL(DelQAdminLog, int32_t(int32_t, int32_t, const char*, const char*), static_cast<int32_t>(gone + 4), 9, "k",
           "c"),
      CALL(GetQAdminLog, int32_t(AdminLogRecord**, int32_t*), records, &count),  // probes the ended process
      CALL(CloseMemMap, int32_t()),
  };
#undef CALL
  static_assert(sizeof calls / sizeof calls[0] == kDravolinExportCount, "one row per export");
  const std::uint16_t cw = 0x0E7F;   // round toward zero, 53-bit precision, all exceptions masked
  const std::uint32_t csr = 0xFF80;  // round toward zero, flush to zero, all exceptions masked
  const std::uint16_t saved_cw = X87ControlWord();
  const std::uint32_t saved_csr = Mxcsr();
  bool kept = true;
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) Sleep(1100);  // the throttled queries evaluate again
    for (const Call& c : calls) {
      constexpr DWORD kMarker = 0xC0DE5EED;
      SetX87ControlWord(cw);
      SetMxcsr(csr);
      SetLastError(kMarker);
      c.run();
      const DWORD error = GetLastError();
      const std::uint16_t cw_after = X87ControlWord();
      const std::uint32_t csr_after = Mxcsr();
      if (error != kMarker || cw_after != cw || csr_after != csr) {
        std::printf("%s (%s): last error %lu, x87 0x%04x, MXCSR 0x%04x\n", c.name, pass == 0 ? "first call" : "steady",
                    static_cast<unsigned long>(error), cw_after, static_cast<unsigned>(csr_after));
        kept = false;
      }
    }
  }
  SetX87ControlWord(saved_cw);
  SetMxcsr(saved_csr);
  DestroyWindow(window);
  return kept;
}

}  // namespace guest
