/*
 * Result codes of Dravolin.dll.
 *
 * Every export that reports a status returns one of these as an int32_t.
 * Each meaning is named here once; a value can carry several meanings, and
 * the comment of each name says which exports answer it.
 */
#ifndef DRAVOLIN_RESULTS_H
#define DRAVOLIN_RESULTS_H

/* Success, from every export with a status. */
#define DRAVOLIN_OK 0
/* Most exports: the section could not be attached, its writer lock was not
 * had within 2 s (another writer is hung), or an argument was refused (a
 * null pointer, a text longer than its field). Nothing was changed. */
#define DRAVOLIN_FAILED 1
/* QMVInsertProtectProcess, QMVInsertProtectDocumentName: no empty slot. */
#define DRAVOLIN_LIST_FULL 2
/* SetQAdminLog, DelQAdminLog, GetQAdminLog: their form of DRAVOLIN_FAILED. */
#define DRAVOLIN_LOG_FAILED (-1)
/* QMVSetPolicy code 1000: the text has more than 511 characters. */
#define DRAVOLIN_POLICY_1000_TOO_LONG (-100)
/* QMVSetPolicy code 1002: the text has more than 259 characters. */
#define DRAVOLIN_POLICY_1002_TOO_LONG (-101)
/* AddDependHwnd, DelDependHwnd: the window handle is null. */
#define DRAVOLIN_NULL_WINDOW 100
/* AddDependHwnd: all 100 entries hold windows that still exist. */
#define DRAVOLIN_WINDOW_TABLE_FULL 105

/* Answers that are not statuses. */
/* The five list tests (IsExceptProcess, ...): an entry occurs in the name. */
#define DRAVOLIN_LISTED 0
/* The five list tests: no entry occurs in the name, or the section could
 * not be attached. */
#define DRAVOLIN_NOT_LISTED 1
/* DelDepend: the process keeps other keys and stays registered. */
#define DRAVOLIN_STILL_REGISTERED 1

#endif /* DRAVOLIN_RESULTS_H */
