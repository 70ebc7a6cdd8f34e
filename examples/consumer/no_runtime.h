/*
 * What a program of Microsoft's toolchain family needs when it has neither
 * a C runtime nor a Windows SDK (clang for *-pc-windows-msvc with lld-link
 * /nodefaultlib, on a machine without one): the four kernel32 functions the
 * consumers call, a line written to standard output, and the copies and
 * zeroing the compiler may call, and a comparison of texts. Built with a C
 * runtime, it is <windows.h> and the same two helpers.
 */
#ifndef DRAVOLIN_EXAMPLE_NO_RUNTIME_H
#define DRAVOLIN_EXAMPLE_NO_RUNTIME_H

#include <stddef.h>

#ifdef DRAVOLIN_CONSUMER_NO_CRT
#ifdef __cplusplus
extern "C" {
#endif
#define STD_OUTPUT_HANDLE ((unsigned long)-11)
__declspec(dllimport) void __stdcall ExitProcess(unsigned int code);
__declspec(dllimport) void* __stdcall GetStdHandle(unsigned long which);
__declspec(dllimport) int __stdcall WriteFile(void* file, const void* data, unsigned long size, unsigned long* written,
                                              void* overlapped);
__declspec(dllimport) unsigned long __stdcall GetCurrentProcessId(void);
typedef unsigned long DWORD;
typedef unsigned int UINT;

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
#ifdef __cplusplus
}
#endif
#else
#include <windows.h>
#endif

static void Say(const char* text) {
  DWORD written = 0;
  DWORD n = 0;
  while (text[n] != '\0') ++n;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, n, &written, NULL);
}

/* Whether two texts are the same (no strcmp without a runtime). */
static int Same(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return *a == *b;
}

/* The program's entry point: ConsumerEntry without a runtime, main with one. */
#ifdef __cplusplus
#define DRAVOLIN_CONSUMER_C extern "C"
#else
#define DRAVOLIN_CONSUMER_C
#endif
#ifdef DRAVOLIN_CONSUMER_NO_CRT
#define DRAVOLIN_CONSUMER_MAIN(run) \
  DRAVOLIN_CONSUMER_C void __cdecl ConsumerEntry(void) { ExitProcess((UINT)(run)()); }
#else
#define DRAVOLIN_CONSUMER_MAIN(run) \
  int main(void) { return (run)(); }
#endif

#endif
