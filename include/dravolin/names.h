/*
 * The names that Dravolin.dll, the manager service, dravolinctl and the
 * tests share: kernel objects, the pipe, the manager's executables and the
 * registry value of option 1012. Each is spelled here once.
 */
#ifndef DRAVOLIN_NAMES_H
#define DRAVOLIN_NAMES_H

#include "dravolin/language.h"
#if DRAVOLIN_LANGUAGE_OK

/* The four shared sections, in the global namespace of kernel objects. */
#define DRAVOLIN_MAIN_SECTION_NAME "Q_DRAVOLIN_SHARED_MEM@120"
#define DRAVOLIN_EXCEPT_SECTION_NAME "Q_DRAVOLIN_SHARED_EX_MEM@120"
#define DRAVOLIN_QMV_SECTION_NAME "Q_DRAVOLIN_SHARED_QMV_MEM@120"
#define DRAVOLIN_ADMINLOG_SECTION_NAME "Q_DRAVOLIN_SHARED_QADMINLOG_MEM@120"

/* The writer lock of a section: a named mutex beside it. Kernel objects of
 * every type share one namespace, so its name must differ from the
 * section's own. */
#define DRAVOLIN_WRITER_LOCK_SUFFIX "#writer"
#define DRAVOLIN_MAIN_WRITER_LOCK_NAME DRAVOLIN_MAIN_SECTION_NAME DRAVOLIN_WRITER_LOCK_SUFFIX
#define DRAVOLIN_EXCEPT_WRITER_LOCK_NAME DRAVOLIN_EXCEPT_SECTION_NAME DRAVOLIN_WRITER_LOCK_SUFFIX
#define DRAVOLIN_QMV_WRITER_LOCK_NAME DRAVOLIN_QMV_SECTION_NAME DRAVOLIN_WRITER_LOCK_SUFFIX
#define DRAVOLIN_ADMINLOG_WRITER_LOCK_NAME DRAVOLIN_ADMINLOG_SECTION_NAME DRAVOLIN_WRITER_LOCK_SUFFIX

/* Beside the main section: made unset by its creator of this build and set
 * after its initial store; made set by a process that finds the section. A
 * first attach that finds it set uses the section at once, whatever the
 * section's DefaultProtect holds. Every process of this build that holds the
 * section holds it too. */
#define DRAVOLIN_MAIN_READY_NAME DRAVOLIN_MAIN_SECTION_NAME "#ready"

/* The manager service's pipe. */
#define DRAVOLIN_MANAGER_PIPE_NAME "\\\\.\\pipe\\NorvikManage"

/* The manager's executables, looked for in the library's own directory
 * (file names compare without regard to case on Windows). */
#define DRAVOLIN_MANAGER_EXE "NorvikMng.exe"               /* started elevated with "0" */
#define DRAVOLIN_MANAGER_LOCAL_COPY "NorvikBSystem.exe"    /* its version is compared... */
#define DRAVOLIN_MANAGER_INSTALLED_COPY "NorvikSystem.exe" /* ...with this one's in the system directory */

/* The registry value behind option 1012. */
#define DRAVOLIN_PERSISTED_ROOT "HKEY_LOCAL_MACHINE"
#define DRAVOLIN_PERSISTED_KEY "Software\\Halvex\\Vantaline"
#define DRAVOLIN_PERSISTED_VALUE "QDependExcute"

#endif /* DRAVOLIN_LANGUAGE_OK */

#endif /* DRAVOLIN_NAMES_H */
