/*
 * Every code that crosses a boundary of Dravolin: the statuses of the
 * exports, and the statuses of the manager channel (the Status of a reply on
 * the manager's pipe, and what the library answers on that path). Each is
 * named here once; DravolinResultText names the meaning of any of them.
 *
 * Every export that reports a status returns one of these as an int32_t. A
 * value can carry several meanings (the list tests' and DelDepend's answers
 * below are not statuses); the comment of each name says who answers it.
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

/* The manager channel (option 1012, when the registry cannot be used). */
/* The library: no reply was accepted (no manager answered, the server was not
 * the manager, or the reply was malformed or longer than the message). */
#define DRAVOLIN_MANAGER_NO_ANSWER 50
/* The library: no manager is installed beside it; nothing was sent. */
#define DRAVOLIN_MANAGER_NOT_INSTALLED 1004
/* The registry key could not be opened or created with full access. */
#define DRAVOLIN_MANAGER_KEY_UNAVAILABLE 1005
/* The registry value could not be written. */
#define DRAVOLIN_MANAGER_VALUE_NOT_WRITTEN 1006
/* The value kind is neither 100 (REG_DWORD) nor 101 (REG_SZ). */
#define DRAVOLIN_MANAGER_UNKNOWN_VALUE_KIND 1008
/* The manager: malformed request (not 1,824 bytes, unknown Command, wrong
 * Trailer, or a text without its terminating zero). */
#define DRAVOLIN_MANAGER_MALFORMED 3001
/* The manager: any root, key, value or kind other than the one it serves. */
#define DRAVOLIN_MANAGER_REFUSED 3002

/* Answers that are not statuses. */
/* The five list tests (IsExceptProcess, ...): an entry occurs in the name. */
#define DRAVOLIN_LISTED 0
/* The five list tests: no entry occurs in the name, or the section could
 * not be attached. */
#define DRAVOLIN_NOT_LISTED 1
/* DelDepend: the process keeps other keys and stays registered. */
#define DRAVOLIN_STILL_REGISTERED 1

/* The meaning of a status, in English, for people; "unknown status" for
 * any other value. The list tests' and DelDepend's answers share values
 * with statuses and are named by the statuses' meanings here. */
#ifdef __cplusplus
inline
#else
static inline
#endif
    const char*
    DravolinResultText(int code) {
  switch (code) {
    case DRAVOLIN_OK:
      return "done";
    case DRAVOLIN_FAILED:
      return "failed: the section could not be attached, its writer lock was not had within 2 s, or an argument "
             "was refused; nothing was changed";
    case DRAVOLIN_LIST_FULL:
      return "the list is full: no empty slot";
    case DRAVOLIN_LOG_FAILED:
      return "failed: the admin log section could not be attached, its writer lock was not had within 2 s, or an "
             "argument was refused; nothing was changed";
    case DRAVOLIN_POLICY_1000_TOO_LONG:
      return "refused: policy 1000 holds at most 511 characters";
    case DRAVOLIN_POLICY_1002_TOO_LONG:
      return "refused: policy 1002 holds at most 259 characters";
    case DRAVOLIN_NULL_WINDOW:
      return "a null window handle";
    case DRAVOLIN_WINDOW_TABLE_FULL:
      return "the window table is full: 100 existing windows";
    case DRAVOLIN_MANAGER_NO_ANSWER:
      return "no answer from the manager";
    case DRAVOLIN_MANAGER_NOT_INSTALLED:
      return "no manager is installed beside the library; nothing was sent";
    case DRAVOLIN_MANAGER_KEY_UNAVAILABLE:
      return "the key could not be opened or created with full access";
    case DRAVOLIN_MANAGER_VALUE_NOT_WRITTEN:
      return "the value could not be written";
    case DRAVOLIN_MANAGER_UNKNOWN_VALUE_KIND:
      return "the value kind is neither 100 (REG_DWORD) nor 101 (REG_SZ)";
    case DRAVOLIN_MANAGER_MALFORMED:
      return "malformed: not 1,824 bytes, unknown Command, wrong Trailer, or a text without its terminating zero";
    case DRAVOLIN_MANAGER_REFUSED:
      return "refused: any root, key, value or kind other than the one the manager serves";
    default:
      return "unknown status";
  }
}

#endif /* DRAVOLIN_RESULTS_H */
