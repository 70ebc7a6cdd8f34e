/*
 * A consumer of the SDK as another project writes one: the public header
 * and an import library, no LoadLibrary. It checks a handful of exports end
 * to end and that the stack pointer is the same after calls with 0 to 9
 * arguments (the exports are cdecl: the caller removes the arguments).
 *
 * Built with a C runtime (mingw gcc) it has a main; built without one
 * (clang for *-pc-windows-msvc with lld-link /nodefaultlib) its entry point
 * is ConsumerEntry and it uses only kernel32.
 */
#ifdef DRAVOLIN_CONSUMER_NO_CRT
/* No Windows SDK either: the four kernel32 functions it needs. */
#define STD_OUTPUT_HANDLE ((unsigned long)-11)
__declspec(dllimport) void __stdcall ExitProcess(unsigned int code);
__declspec(dllimport) void* __stdcall GetStdHandle(unsigned long which);
__declspec(dllimport) int __stdcall WriteFile(void* file, const void* data, unsigned long size, unsigned long* written,
                                              void* overlapped);
__declspec(dllimport) unsigned long __stdcall GetCurrentProcessId(void);
typedef unsigned long DWORD;
typedef unsigned int UINT;
#else
#include <windows.h>
#endif

#include "dravolin/dravolin.h"

static char g_text[4096]; /* large buffers are static: no __chkstk without a runtime */

static void Say(const char* text) {
  DWORD written = 0;
  DWORD n = 0;
  while (text[n] != '\0') ++n;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, n, &written, NULL);
}

static int Same(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return *a == *b;
}

#if defined(__i386__) || defined(_M_IX86)
#define STACK_POINTER(sp) __asm__ volatile("movl %%esp, %0" : "=r"(sp))
#else
#define STACK_POINTER(sp) __asm__ volatile("movq %%rsp, %0" : "=r"(sp))
#endif

/* Runs one call and fails unless the stack pointer is unchanged by it. */
#define BALANCED(call)                \
  do {                                \
    uintptr_t before_, after_;        \
    STACK_POINTER(before_);           \
    (void)(call);                     \
    STACK_POINTER(after_);            \
    if (before_ != after_) {          \
      Say("unbalanced: " #call "\n"); \
      return 10;                      \
    }                                 \
  } while (0)

static int Run(void) {
  int32_t value = 0;
  const int32_t values[6] = {1, 2, 3, 4, 5, 6};
  AdminLogRecord* records[DRAVOLIN_ADMINLOG_RECORDS];
  int32_t count = -1;

  BALANCED(Q_GetShareData());                        /* 0 arguments */
  BALANCED(Q_SetPiece(0x5EED));                      /* 1 */
  BALANCED(AddDepend(0x40000077u, 3));               /* 2 */
  BALANCED(QMVSetPolicy(1005, -7, NULL));            /* 3 */
  BALANCED(DelQAdminLog(0x40000077, 0, NULL, NULL)); /* 4 */
  BALANCED(SetQAdminLog((int32_t)GetCurrentProcessId(), 9, "s", "m", "key", "n", "code", "long", values)); /* 9 */
  BALANCED(GetQAdminLog(records, &count));                                                                 /* 2 */
  BALANCED(QMVGetPolicy(1005, &value, g_text));                                                            /* 3 */

  if (Q_GetPiece() != 0x5EED) return 1;
  if (SetDomain("consumer.example") != DRAVOLIN_OK || GetDomain(g_text) != DRAVOLIN_OK ||
      !Same(g_text, "consumer.example"))
    return 2;
  if (InsertExceptProcess("consumer.exe") != DRAVOLIN_OK || IsExceptProcess("C:\\CONSUMER.EXE") != DRAVOLIN_LISTED)
    return 3;
  if (value != -7) return 4;
  if (count != 1 || !Same(records[0]->LogKeyName, "key")) return 5;
  if (Q_GetProtectCount() != 1 || DelDepend(0x40000077u, 3) != DRAVOLIN_OK) return 6;
  Q_SetProtect(1020, 20);
  if (Q_GetProtect(1020) != 20) return 7;
  if (AddDependHwnd(NULL) != DRAVOLIN_NULL_WINDOW) return 8;
  DRAVOLIN_COPY_FIELD(g_text, records[0], LogKeyCode);
  if (!Same(g_text, "code")) return 9;
  Say("consumer: Dravolin " DRAVOLIN_VERSION_STRING " answered as documented\n");
  return 0;
}

#ifdef DRAVOLIN_CONSUMER_NO_CRT
/* What the compiler may call for copies and zeroing, without a runtime. */
void* memcpy(void* to, const void* from, size_t n) {
  char* t = (char*)to;
  const char* f = (const char*)from;
  while (n-- != 0) *t++ = *f++;
  return to;
}
void* memset(void* to, int c, size_t n) {
  char* t = (char*)to;
  while (n-- != 0) *t++ = (char)c;
  return to;
}
void __cdecl ConsumerEntry(void) { ExitProcess((UINT)Run()); }
#else
int main(void) { return Run(); }
#endif
