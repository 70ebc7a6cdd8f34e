/*
 * Every code that crosses a boundary of Dravolin: the statuses of the
 * exports, and the statuses of the manager channel (the Status of a reply on
 * the manager's pipe, and what the library answers on that path), and the
 * answers of the exports that are not statuses. Each is named here once;
 * DravolinResultText and DravolinAnswerText give their meanings.
 *
 * Every export that reports a status returns one of these as an int32_t. A
 * value can carry several meanings (the answers of the list tests,
 * DelDepend and IsOwnerProcessMe below are not statuses); the comment of
 * each name says who answers it. Each list below is the one place of its
 * names, values and meanings: the constants, DravolinResultText and
 * DravolinAnswerText are made from it.
 */
#ifndef DRAVOLIN_RESULTS_H
#define DRAVOLIN_RESULTS_H

#include "dravolin/language.h"
#if DRAVOLIN_LANGUAGE_OK

/* The statuses, each with its value and its meaning:
 * X(name, value, meaning). The comment of each says who answers it. */
#define DRAVOLIN_STATUS_LIST(X)                                                                                    \
  /* Success, from every export with a status. */                                                                  \
  X(DRAVOLIN_OK, 0, "done")                                                                                        \
  /* Most exports: the section could not be attached, its writer lock was not had within 2 s (another writer is    \
   * hung), or an argument was refused (a null pointer, a text longer than its field). Nothing was changed. */     \
  X(DRAVOLIN_FAILED, 1,                                                                                            \
    "failed: the section could not be attached, its writer lock was not had within 2 s, or an argument was "       \
    "refused; nothing was changed")                                                                                \
  /* QMVInsertProtectProcess, QMVInsertProtectDocumentName: no empty slot. */                                      \
  X(DRAVOLIN_LIST_FULL, 2, "the list is full: no empty slot")                                                      \
  /* SetQAdminLog, DelQAdminLog, GetQAdminLog: their form of DRAVOLIN_FAILED. */                                   \
  X(DRAVOLIN_LOG_FAILED, -1,                                                                                       \
    "failed: the admin log section could not be attached, its writer lock was not had within 2 s, or an argument " \
    "was refused; nothing was changed")                                                                            \
  /* QMVSetPolicy code 1000: the text has more than 511 characters. */                                             \
  X(DRAVOLIN_POLICY_1000_TOO_LONG, -100, "refused: policy 1000 holds at most 511 characters")                      \
  /* QMVSetPolicy code 1002: the text has more than 259 characters. */                                             \
  X(DRAVOLIN_POLICY_1002_TOO_LONG, -101, "refused: policy 1002 holds at most 259 characters")                      \
  /* AddDependHwnd, DelDependHwnd: the window handle is null. */                                                   \
  X(DRAVOLIN_NULL_WINDOW, 100, "a null window handle")                                                             \
  /* AddDependHwnd: all 100 entries hold windows that still exist. */                                              \
  X(DRAVOLIN_WINDOW_TABLE_FULL, 105, "the window table is full: 100 existing windows")                             \
  /* The manager channel (option 1012, when the registry cannot be used). The library: no reply was accepted (no   \
   * manager answered, the server was not the manager, or the reply was malformed or longer than the message). */  \
  X(DRAVOLIN_MANAGER_NO_ANSWER, 50, "no answer from the manager")                                                  \
  /* The library: no manager is installed beside it; nothing was sent. */                                          \
  X(DRAVOLIN_MANAGER_NOT_INSTALLED, 1004, "no manager is installed beside the library; nothing was sent")          \
  /* The registry key could not be opened or created with full access. */                                          \
  X(DRAVOLIN_MANAGER_KEY_UNAVAILABLE, 1005, "the key could not be opened or created with full access")             \
  /* The registry value could not be written. */                                                                   \
  X(DRAVOLIN_MANAGER_VALUE_NOT_WRITTEN, 1006, "the value could not be written")                                    \
  /* The value kind is neither 100 (REG_DWORD) nor 101 (REG_SZ). */                                                \
  X(DRAVOLIN_MANAGER_UNKNOWN_VALUE_KIND, 1008, "the value kind is neither 100 (REG_DWORD) nor 101 (REG_SZ)")       \
  /* The manager: malformed request (not 1,824 bytes, unknown Command, wrong Trailer, or a text without its        \
   * terminating zero). */                                                                                         \
  X(DRAVOLIN_MANAGER_MALFORMED, 3001,                                                                              \
    "malformed: not 1,824 bytes, unknown Command, wrong Trailer, or a text without its terminating zero")          \
  /* The manager: any root, key, value or kind other than the one it serves. */                                    \
  X(DRAVOLIN_MANAGER_REFUSED, 3002, "refused: any root, key, value or kind other than the one the manager serves")

/* The families of exports whose answers are not statuses. */
enum DravolinAnswerFamily {
  DRAVOLIN_LIST_TEST_ANSWERS,  /* IsExceptProcess and the other four list tests */
  DRAVOLIN_DEL_DEPEND_ANSWERS, /* DelDepend */
  DRAVOLIN_OWNER_TEST_ANSWERS  /* IsOwnerProcessMe */
};

/* Answers that are not statuses, and share their values with statuses:
 * X(family, name, value, meaning). */
#define DRAVOLIN_ANSWER_LIST(X)                                                                 \
  /* The five list tests: an entry occurs in the name. */                                       \
  X(DRAVOLIN_LIST_TEST_ANSWERS, DRAVOLIN_LISTED, 0, "listed: an entry occurs in the name")      \
  /* The five list tests: no entry occurs in the name, or the section could not be attached. */ \
  X(DRAVOLIN_LIST_TEST_ANSWERS, DRAVOLIN_NOT_LISTED, 1,                                         \
    "not listed: no entry occurs in the name, or the section could not be attached")            \
  /* DelDepend: the process holds no key any more and is not registered. */                     \
  X(DRAVOLIN_DEL_DEPEND_ANSWERS, DRAVOLIN_NOT_REGISTERED, 0, "not registered: no key remains")  \
  /* DelDepend: the process keeps other keys and stays registered (also its failure value). */  \
  X(DRAVOLIN_DEL_DEPEND_ANSWERS, DRAVOLIN_STILL_REGISTERED, 1,                                  \
    "still registered: other keys remain, or the section or its lock could not be had")         \
  /* IsOwnerProcessMe: an owner name occurs in the text. */                                     \
  X(DRAVOLIN_OWNER_TEST_ANSWERS, DRAVOLIN_OWNER_FOUND, 1, "an owner name occurs in the text")   \
  /* IsOwnerProcessMe: none occurs, or the process holds no main view. */                       \
  X(DRAVOLIN_OWNER_TEST_ANSWERS, DRAVOLIN_OWNER_NOT_FOUND, 0,                                   \
    "no owner name occurs in the text, or this process holds no view of the main section")

#define DRAVOLIN_STATUS_ENUMERATOR(name, value, meaning) name = (value),
#define DRAVOLIN_ANSWER_ENUMERATOR(family, name, value, meaning) name = (value),
enum DravolinStatus { DRAVOLIN_STATUS_LIST(DRAVOLIN_STATUS_ENUMERATOR) };
enum DravolinAnswer { DRAVOLIN_ANSWER_LIST(DRAVOLIN_ANSWER_ENUMERATOR) };
#undef DRAVOLIN_STATUS_ENUMERATOR
#undef DRAVOLIN_ANSWER_ENUMERATOR

#ifdef __cplusplus
#define DRAVOLIN_INLINE inline
#else
#define DRAVOLIN_INLINE static inline
#endif

/* The meaning of a status, in English, for people; "unknown status" for
 * any other value. The answers of the list tests, DelDepend and
 * IsOwnerProcessMe share values with statuses: DravolinAnswerText names
 * those. */
DRAVOLIN_INLINE const char* DravolinResultText(int code) {
  switch (code) {
#define DRAVOLIN_RESULT_CASE(name, value, meaning) \
  case name:                                       \
    return meaning;
    DRAVOLIN_STATUS_LIST(DRAVOLIN_RESULT_CASE)
#undef DRAVOLIN_RESULT_CASE
    default:
      return "unknown status";
  }
}

/* The meaning of an answer of a family's export; "unknown answer" for a
 * value the family does not answer. */
DRAVOLIN_INLINE const char* DravolinAnswerText(enum DravolinAnswerFamily family, int answer) {
#define DRAVOLIN_ANSWER_CASE(answer_family, name, value, meaning) \
  if (family == answer_family && answer == name) return meaning;
  DRAVOLIN_ANSWER_LIST(DRAVOLIN_ANSWER_CASE)
#undef DRAVOLIN_ANSWER_CASE
  return "unknown answer";
}

#undef DRAVOLIN_INLINE

#endif /* DRAVOLIN_LANGUAGE_OK */

#endif /* DRAVOLIN_RESULTS_H */
