/*
 * Dravolin.dll: the shared protection state of the product.
 *
 * This header is the contract. It needs C11 or C++11 (the layout checks use
 * _Static_assert / static_assert) and <stdint.h>.
 *
 * Conventions of every export:
 * - cdecl, exported under its undecorated name, from both the 32-bit and
 *   the 64-bit DLL, which share the sections byte for byte.
 * - Texts are zero-terminated ANSI strings. An output buffer must hold the
 *   whole field it receives (the size is given with each getter).
 * - Results are the codes of results.h. The first call that needs a
 *   section attaches it (opens it, or creates it with its initial contents);
 *   when that fails the export answers its failure value at once.
 * - Writers of a section serialise on its writer lock. A writer waits at
 *   most 2 s for it; on a time-out it changes nothing and answers its
 *   failure value. Readers, and the single 32-bit stores (Q_SetPiece,
 *   SetDefaultProtect, the plain options and integer policies), never wait.
 * - No export blocks otherwise, except option 1012 (Q_SetProtect and
 *   Q_GetProtect), which may talk to the manager service and start it.
 * - Nothing is reported but the result: no message, no log line, and no
 *   exception leaves an export.
 */
#ifndef DRAVOLIN_H
#define DRAVOLIN_H

#include "dravolin/language.h"
#if DRAVOLIN_LANGUAGE_OK

#include <stddef.h>
#include <stdint.h>

#include "dravolin/layout.h"
#include "dravolin/names.h"
#include "dravolin/results.h"
#include "dravolin/version.h"

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32) && !defined(DRAVOLIN_BUILDING)
#define DRAVOLIN_API __declspec(dllimport)
#else
#define DRAVOLIN_API
#endif
#ifdef _WIN32
#define DRAVOLIN_CALL __cdecl
#else
#define DRAVOLIN_CALL
#endif
/* No exception leaves an export; C++ callers may rely on it. */
#ifdef __cplusplus
#define DRAVOLIN_NOEXCEPT noexcept
#else
#define DRAVOLIN_NOEXCEPT
#endif

/* ---- Sections ---- */

/* Releases this process's view of the main section. DRAVOLIN_FAILED when the
 * process holds no view or the system refuses the unmap; DRAVOLIN_OK when
 * the view is released, and also when it is kept because ProtectCount is
 * above 0.
 * A view still in use by another thread of the process is released when
 * that call ends. Never attaches. */
DRAVOLIN_API int32_t DRAVOLIN_CALL CloseMemMap(void) DRAVOLIN_NOEXCEPT;

/* The main section as this process maps it, or null when it cannot be
 * attached. The same pointer until CloseMemMap releases the view. A caller
 * that writes through it must keep the invariants of the tables (a free
 * ProtectPids slot has an all-zero key row). */
DRAVOLIN_API MainSegment* DRAVOLIN_CALL Q_GetShareData(void) DRAVOLIN_NOEXCEPT;

/* ---- Protected processes ---- */

/* Registers pid with key (0 counts as 1); keys form a set per process. While
 * DefaultProtect is set it also records the process's first visible
 * top-level window (or its owner) in the window table. DRAVOLIN_OK, also
 * when nothing changes (pid 0, all 255 slots taken, or the row full);
 * DRAVOLIN_FAILED when the section or its lock is unavailable. */
DRAVOLIN_API int32_t DRAVOLIN_CALL AddDepend(uint32_t pid, int32_t key) DRAVOLIN_NOEXCEPT;

/* Removes key from pid (key 0 removes the whole registration). Its answers
 * (DRAVOLIN_DEL_DEPEND_ANSWERS): DRAVOLIN_NOT_REGISTERED (0) when pid is not
 * registered afterwards (also when it never was), and then every window
 * entry recorded under pid is removed; DRAVOLIN_STILL_REGISTERED (1) while
 * other keys remain, and also when the section or its lock is unavailable
 * (its failure value, DRAVOLIN_FAILED, has the same value). */
DRAVOLIN_API int32_t DRAVOLIN_CALL DelDepend(uint32_t pid, int32_t key) DRAVOLIN_NOEXCEPT;

/* Drops the registrations of ended processes (a process this caller may not
 * open counts as alive), refreshes ProtectCount and this process's cached
 * protect flag. 1 while a registered process remains, else 0; also 1 when
 * the section cannot be attached. When the lock is unavailable the ended
 * processes stay, and the answer counts them. */
DRAVOLIN_API int32_t DRAVOLIN_CALL Q_SetProtectFlag(void) DRAVOLIN_NOEXCEPT;

/* The number of registered processes, ended ones included (no sweep), also
 * stored in ProtectCount. Note that 1 is also the answer when the section
 * cannot be attached. */
DRAVOLIN_API int32_t DRAVOLIN_CALL Q_GetProtectCount(void) DRAVOLIN_NOEXCEPT;

/* 1 when the calling process is to be protected: some process is registered
 * and this process's executable is in neither the except nor the
 * injection-except list; else 0; 1 when the section cannot be attached.
 * Evaluated at most once a second per process; between evaluations it
 * answers from a cache, which Q_SetProtectFlag also refreshes. */
DRAVOLIN_API int32_t DRAVOLIN_CALL Q_GetProtectFlag(void) DRAVOLIN_NOEXCEPT;

/* ---- Dependent windows ---- */

/* Records window (kind 2, owned by its process) unless it is recorded.
 * DRAVOLIN_OK when recorded or already recorded; DRAVOLIN_FAILED when the
 * section or its lock is unavailable (checked before the handle);
 * DRAVOLIN_NULL_WINDOW; DRAVOLIN_WINDOW_TABLE_FULL when all 100 entries hold
 * existing windows. */
DRAVOLIN_API int32_t DRAVOLIN_CALL AddDependHwnd(void* window) DRAVOLIN_NOEXCEPT;

/* Removes the entry of window. DRAVOLIN_NULL_WINDOW for a null handle, else
 * DRAVOLIN_OK, whether or not an entry was removed. It works only on a main
 * view this process already holds: as the first call of a process it
 * removes nothing (and creates nothing). */
DRAVOLIN_API int32_t DRAVOLIN_CALL DelDependHwnd(void* window) DRAVOLIN_NOEXCEPT;

/* ---- Scalar settings ---- */

/* DRAVOLIN_OK, or DRAVOLIN_FAILED when the section cannot be attached. */
DRAVOLIN_API int32_t DRAVOLIN_CALL Q_SetPiece(int32_t value) DRAVOLIN_NOEXCEPT;
/* The stored value; 0 when the section cannot be attached. */
DRAVOLIN_API int32_t DRAVOLIN_CALL Q_GetPiece(void) DRAVOLIN_NOEXCEPT;
/* Whether AddDepend records windows. DRAVOLIN_OK or DRAVOLIN_FAILED. */
DRAVOLIN_API int32_t DRAVOLIN_CALL SetDefaultProtect(int32_t value) DRAVOLIN_NOEXCEPT;

/* The three texts. A setter stores the text with its terminator (SetDomain
 * of an empty text clears all 260 bytes) and answers DRAVOLIN_OK; it answers
 * DRAVOLIN_FAILED and keeps the old text for a null text, a text longer than
 * the field (1999, 259, 4095 characters: a cut path would name something
 * else), or an unavailable section or lock. A getter copies the text into a
 * buffer of the field's size and answers DRAVOLIN_OK, or DRAVOLIN_FAILED
 * without writing for a null buffer or an unavailable section. */
DRAVOLIN_API int32_t DRAVOLIN_CALL Q_SetClipBoardOwner(const char* text) DRAVOLIN_NOEXCEPT;
DRAVOLIN_API int32_t DRAVOLIN_CALL Q_GetClipBoardOwner(char* out /* 2000 bytes */) DRAVOLIN_NOEXCEPT;
DRAVOLIN_API int32_t DRAVOLIN_CALL SetDomain(const char* text) DRAVOLIN_NOEXCEPT;
DRAVOLIN_API int32_t DRAVOLIN_CALL GetDomain(char* out /* 260 bytes */) DRAVOLIN_NOEXCEPT;
DRAVOLIN_API int32_t DRAVOLIN_CALL SetImagePath(const char* text) DRAVOLIN_NOEXCEPT;
DRAVOLIN_API int32_t DRAVOLIN_CALL GetImagePath(char* out /* 4096 bytes */) DRAVOLIN_NOEXCEPT;

/* DRAVOLIN_OWNER_FOUND (1) when one of the first OwnerCount names of
 * OwnerNames occurs in text (byte for byte, case-sensitive; an empty name
 * occurs in every text); DRAVOLIN_OWNER_NOT_FOUND (0) when none does, for a
 * null text, and when this process holds no main view (it never attaches).
 * Note the sense: the opposite of the list tests'. OwnerNames are written
 * only through Q_GetShareData. */
DRAVOLIN_API int32_t DRAVOLIN_CALL IsOwnerProcessMe(const char* text) DRAVOLIN_NOEXCEPT;

/* ---- Options ----
 * Codes 1000 to 1020. Plain codes store and read one int32 slot. 1003 is a
 * reset: it zero-fills the main and document-protection sections, all or
 * nothing (with either writer lock unavailable it changes neither); it reads
 * as 0. 1011 is a switch: turning it on (> 0) saves options 1008..1010,
 * turning it off puts them back. 1012 is persisted in the registry value of
 * names.h; when this caller may not write there, the request goes to the
 * manager service, which may be started elevated first and waited for; the
 * pipe wait is bounded. Unknown codes are ignored and read as 0. When the
 * main section cannot be attached Q_SetProtect does nothing and Q_GetProtect
 * answers 0, 1012 included. Q_GetProtect(1012) is -1 when the key exists
 * without the value, 0 when neither registry nor manager answers. */
DRAVOLIN_API void DRAVOLIN_CALL Q_SetProtect(int32_t code, int32_t value) DRAVOLIN_NOEXCEPT;
DRAVOLIN_API int32_t DRAVOLIN_CALL Q_GetProtect(int32_t code) DRAVOLIN_NOEXCEPT;

/* ---- Name lists ----
 * A test answers DRAVOLIN_LISTED when some entry of the list occurs in the
 * name (both lowered under the process's ANSI code page, double-byte
 * characters as units; an empty entry matches nothing) and
 * DRAVOLIN_NOT_LISTED when none does or the section cannot be attached.
 * An insert stores the name unless an entry already occurs in it, and
 * answers DRAVOLIN_OK; the except, inject and clipboard lists are rings of
 * 254 names that overwrite the oldest; the two document-protection lists
 * answer DRAVOLIN_LIST_FULL when no slot is empty. An erase removes the first
 * entry that occurs in the name and answers DRAVOLIN_OK. A null name is the
 * empty text. Inserts and erasures answer DRAVOLIN_FAILED when the section
 * or its lock is unavailable, and an insert refuses a name of 260 characters
 * or more with DRAVOLIN_FAILED (a cut entry would match names it was not
 * given). A name of any length can be tested and erased. */
DRAVOLIN_API int32_t DRAVOLIN_CALL InsertExceptProcess(const char* name) DRAVOLIN_NOEXCEPT;
DRAVOLIN_API int32_t DRAVOLIN_CALL EarseExceptProcess(const char* name) DRAVOLIN_NOEXCEPT;
DRAVOLIN_API int32_t DRAVOLIN_CALL IsExceptProcess(const char* name) DRAVOLIN_NOEXCEPT;
DRAVOLIN_API int32_t DRAVOLIN_CALL InsertInjectExceptProcess(const char* name) DRAVOLIN_NOEXCEPT;
DRAVOLIN_API int32_t DRAVOLIN_CALL EarseInjectExceptProcess(const char* name) DRAVOLIN_NOEXCEPT;
DRAVOLIN_API int32_t DRAVOLIN_CALL IsInjectExceptProcess(const char* name) DRAVOLIN_NOEXCEPT;
DRAVOLIN_API int32_t DRAVOLIN_CALL InsertClipboardExceptProcess(const char* name) DRAVOLIN_NOEXCEPT;
DRAVOLIN_API int32_t DRAVOLIN_CALL EarseClipboardExceptProcess(const char* name) DRAVOLIN_NOEXCEPT;
DRAVOLIN_API int32_t DRAVOLIN_CALL IsClipboardExceptProcess(const char* name) DRAVOLIN_NOEXCEPT;
DRAVOLIN_API int32_t DRAVOLIN_CALL QMVInsertProtectProcess(const char* name) DRAVOLIN_NOEXCEPT;
DRAVOLIN_API int32_t DRAVOLIN_CALL QMVEarseProtectProcess(const char* name) DRAVOLIN_NOEXCEPT;
DRAVOLIN_API int32_t DRAVOLIN_CALL QMVIsProtectProcess(const char* name) DRAVOLIN_NOEXCEPT;
DRAVOLIN_API int32_t DRAVOLIN_CALL QMVInsertProtectDocumentName(const char* name) DRAVOLIN_NOEXCEPT;
DRAVOLIN_API int32_t DRAVOLIN_CALL QMVEarseProtectDocumentName(const char* name) DRAVOLIN_NOEXCEPT;
DRAVOLIN_API int32_t DRAVOLIN_CALL QMVIsDocumentName(const char* name) DRAVOLIN_NOEXCEPT;

/* ---- Document protection ---- */

/* Stores the configuration path: DRAVOLIN_OK; DRAVOLIN_FAILED and the old
 * path kept for null, 2048 characters or more, or an unavailable section or
 * lock. */
DRAVOLIN_API int32_t DRAVOLIN_CALL QMVSetConfigFilePath(const char* path) DRAVOLIN_NOEXCEPT;
/* Copies the path into out (2048 bytes): DRAVOLIN_OK; DRAVOLIN_FAILED
 * without writing for a null buffer or an unavailable section. */
DRAVOLIN_API int32_t DRAVOLIN_CALL QMVGetConfigFilePath(char* out) DRAVOLIN_NOEXCEPT;

/* Stores one policy value. Code 1000 takes the text (at most 511
 * characters, else DRAVOLIN_POLICY_1000_TOO_LONG), 1002 the text (at most
 * 259, else DRAVOLIN_POLICY_1002_TOO_LONG), 1001 and 1003..1016 the value.
 * A refused text keeps the old one. Other codes change nothing and answer
 * DRAVOLIN_OK. DRAVOLIN_FAILED for a null text of a text code, and when the
 * section (or, for a text, its lock) is unavailable. */
DRAVOLIN_API int32_t DRAVOLIN_CALL QMVSetPolicy(int32_t code, int32_t value, const char* text) DRAVOLIN_NOEXCEPT;
/* Reads one policy value: the text of 1000 into text (512 bytes), of 1002
 * (260 bytes), the value of 1001 and 1003..1016 into *value; the other
 * output is not touched. Other codes touch nothing. DRAVOLIN_OK;
 * DRAVOLIN_FAILED for a null output that the code needs, or an unavailable
 * section. */
DRAVOLIN_API int32_t DRAVOLIN_CALL QMVGetPolicy(int32_t code, int32_t* value, char* text) DRAVOLIN_NOEXCEPT;

/* The document-protection process set: 255 process ids, no keys, no
 * windows. Add and Del answer DRAVOLIN_OK (adding a registered id, deleting
 * an unregistered one, pid 0 and a full table change nothing), or
 * DRAVOLIN_FAILED when the section or its lock is unavailable. */
DRAVOLIN_API int32_t DRAVOLIN_CALL AddQMVDepend(uint32_t pid) DRAVOLIN_NOEXCEPT;
DRAVOLIN_API int32_t DRAVOLIN_CALL DelQMVDepend(uint32_t pid) DRAVOLIN_NOEXCEPT;
/* 1 when a document-protection process is registered, else 0; 1 when the
 * section cannot be attached. Mode 1 first drops ended processes (a process
 * this caller may not open counts as alive). Evaluated at most once a second
 * per process, whatever the mode; the cache is separate from
 * Q_GetProtectFlag's. */
DRAVOLIN_API int32_t DRAVOLIN_CALL P_GetProtectFlag(int32_t mode) DRAVOLIN_NOEXCEPT;

/* ---- Admin log ----
 * 50 records, each owned by a process. A record's key is its pid, key
 * number, key name and key code (texts compared with A-Z folded). */

/* Stores a record, replacing in place the first one with the same key (free
 * or not: a record stored for a pid of 0 or less is free at once, never
 * listed, but still found by its key), else in the highest-numbered free
 * record; values points to six int32 or is null (then
 * zeros). Texts longer than their field are cut, a null text is empty; but a
 * key name over 259 or a key code over 9 characters is refused (a cut key
 * would replace another record). DRAVOLIN_OK, also when all 50 records hold
 * other keys and nothing is stored; DRAVOLIN_LOG_FAILED when refused or the
 * section or its lock is unavailable. */
DRAVOLIN_API int32_t DRAVOLIN_CALL SetQAdminLog(int32_t pid, int32_t key_number, const char* short_text,
                                                const char* medium_text, const char* key_name, const char* second_name,
                                                const char* key_code, const char* long_text,
                                                const int32_t* values) DRAVOLIN_NOEXCEPT;
/* Removes records, free ones included: with key_number <= 0 or a null key
 * text, every record of pid; with pid <= 0, every record of that text key
 * whatever its process; else the first record with the full key. DRAVOLIN_OK, or
 * DRAVOLIN_LOG_FAILED when the section or its lock is unavailable. */
DRAVOLIN_API int32_t DRAVOLIN_CALL DelQAdminLog(int32_t pid, int32_t key_number, const char* key_name,
                                                const char* key_code) DRAVOLIN_NOEXCEPT;
/* Frees the records of ended processes (a process this caller may not open
 * counts as alive), then fills records (room for 50 pointers) with the
 * records in use, in index order, and stores their number in *count. With
 * the lock unavailable it lists without freeing. DRAVOLIN_OK, or
 * DRAVOLIN_LOG_FAILED without writing for null outputs or an unavailable
 * section.
 * The pointers lead into this process's view of the live section, valid
 * until the process ends. Another process may rewrite or free a record
 * while it is read, and a hostile one may leave a text without its
 * terminator: read the texts with DRAVOLIN_COPY_FIELD below, not strlen. */
DRAVOLIN_API int32_t DRAVOLIN_CALL GetQAdminLog(AdminLogRecord** records, int32_t* count) DRAVOLIN_NOEXCEPT;

/* Copies a text field read in place into out, which holds `width` bytes: at
 * most width - 1 characters and a terminator, never reading past the field.
 * Returns the number of characters copied. */
static inline size_t DravolinCopyFieldText(char* out, const char* field, size_t width) {
  size_t n = 0;
  if (width == 0) return 0;
  while (n + 1 < width && field[n] != '\0') {
    out[n] = field[n];
    ++n;
  }
  out[n] = '\0';
  return n;
}
/* DRAVOLIN_COPY_FIELD(out, record, LogKeyName): out must hold the field. */
#define DRAVOLIN_COPY_FIELD(out, record, field) DravolinCopyFieldText((out), (record)->field, sizeof((record)->field))

#ifdef __cplusplus
}
#endif

#endif /* DRAVOLIN_LANGUAGE_OK */

#endif /* DRAVOLIN_H */
