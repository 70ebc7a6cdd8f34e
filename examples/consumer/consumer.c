/*
 * A consumer of the SDK as another project writes one: the public header
 * and an import library, no LoadLibrary. It checks a handful of exports end
 * to end and that the stack pointer is the same after calls with 0 to 9
 * arguments (the exports are cdecl: the caller removes the arguments).
 *
 * Built with a C runtime (mingw gcc) it has a main; built without one
 * (clang for *-pc-windows-msvc with lld-link /nodefaultlib) its entry point
 * is ConsumerEntry and it uses only kernel32 (no_runtime.h).
 */
#include "dravolin/dravolin.h"
#include "no_runtime.h"

static char g_text[4096]; /* large buffers are static: no __chkstk without a runtime */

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

DRAVOLIN_CONSUMER_MAIN(Run)
