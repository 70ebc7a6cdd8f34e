/*
 * Dravolin.dll: the shared protection state of the product.
 *
 * Every function is cdecl and exported under its undecorated name. Texts are
 * zero-terminated ANSI strings; output buffers must be at least as large as
 * the field they receive. 0 is success; 1 means the section could not be
 * attached (or, for a text, that it was refused), unless said otherwise.
 */
#ifndef DRAVOLIN_H
#define DRAVOLIN_H

#include <stdint.h>

#include "dravolin/layout.h"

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

/* ---- Sections ---- */
/* 1 when not attached or the unmap failed; 0 when released, or kept because protected processes are counted. */
DRAVOLIN_API int32_t DRAVOLIN_CALL CloseMemMap(void);
/* The main section (layout MainSegment), or null. */
DRAVOLIN_API MainSegment* DRAVOLIN_CALL Q_GetShareData(void);

/* ---- Protected processes ---- */
/* Registers pid with key (0 counts as 1) and, while DefaultProtect is set, records its main window. */
DRAVOLIN_API int32_t DRAVOLIN_CALL AddDepend(uint32_t pid, int32_t key);
/* 0 when pid is no longer registered; 1 while other keys remain. Key 0 removes the registration. */
DRAVOLIN_API int32_t DRAVOLIN_CALL DelDepend(uint32_t pid, int32_t key);
/* Drops ended processes; 1 while a registered process remains. */
DRAVOLIN_API int32_t DRAVOLIN_CALL Q_SetProtectFlag(void);
DRAVOLIN_API int32_t DRAVOLIN_CALL Q_GetProtectCount(void);
/* 1 when the calling process is to be protected; evaluated at most once a second. */
DRAVOLIN_API int32_t DRAVOLIN_CALL Q_GetProtectFlag(void);

/* ---- Dependent windows: 0, 1 section unavailable, 100 null handle, 105 table full ---- */
DRAVOLIN_API int32_t DRAVOLIN_CALL AddDependHwnd(void* window);
DRAVOLIN_API int32_t DRAVOLIN_CALL DelDependHwnd(void* window);

/* ---- Scalar settings ---- */
DRAVOLIN_API int32_t DRAVOLIN_CALL Q_SetPiece(int32_t value);
DRAVOLIN_API int32_t DRAVOLIN_CALL Q_GetPiece(void); /* 0 when not attached */
DRAVOLIN_API int32_t DRAVOLIN_CALL SetDefaultProtect(int32_t value);
/* Setters refuse a null text and a text longer than the field (1999, 259, 4095 characters) with 1. */
DRAVOLIN_API int32_t DRAVOLIN_CALL Q_SetClipBoardOwner(const char* text);
DRAVOLIN_API int32_t DRAVOLIN_CALL Q_GetClipBoardOwner(char* out /* 2000 bytes */);
DRAVOLIN_API int32_t DRAVOLIN_CALL SetDomain(const char* text);
DRAVOLIN_API int32_t DRAVOLIN_CALL GetDomain(char* out /* 260 bytes */);
DRAVOLIN_API int32_t DRAVOLIN_CALL SetImagePath(const char* text);
DRAVOLIN_API int32_t DRAVOLIN_CALL GetImagePath(char* out /* 4096 bytes */);
/* 1 when one of the owner names occurs in text; 0 otherwise or when this process holds no main view. */
DRAVOLIN_API int32_t DRAVOLIN_CALL IsOwnerProcessMe(const char* text);

/* ---- Options ----
 * Codes 1000..1020. 1003 resets the main and document-protection sections;
 * 1011 saves options 1008..1010 when turned on and restores them when turned
 * off; 1012 lives in the registry value HKEY_LOCAL_MACHINE\Software\Halvex\
 * Vantaline\QDependExcute, through the manager service when the caller may
 * not write there. */
DRAVOLIN_API void DRAVOLIN_CALL Q_SetProtect(int32_t code, int32_t value);
DRAVOLIN_API int32_t DRAVOLIN_CALL Q_GetProtect(int32_t code);

/* ---- Name lists ----
 * Tests answer 0 when an entry of the list occurs in the name (case-insensitive
 * under the ANSI code page), 1 when none does. Inserts and erasures answer 0;
 * the two document-protection inserts answer 2 when the list is full. A name
 * of 260 characters or more is refused by the inserts with 1. */
DRAVOLIN_API int32_t DRAVOLIN_CALL InsertExceptProcess(const char* name);
DRAVOLIN_API int32_t DRAVOLIN_CALL EarseExceptProcess(const char* name);
DRAVOLIN_API int32_t DRAVOLIN_CALL IsExceptProcess(const char* name);
DRAVOLIN_API int32_t DRAVOLIN_CALL InsertInjectExceptProcess(const char* name);
DRAVOLIN_API int32_t DRAVOLIN_CALL EarseInjectExceptProcess(const char* name);
DRAVOLIN_API int32_t DRAVOLIN_CALL IsInjectExceptProcess(const char* name);
DRAVOLIN_API int32_t DRAVOLIN_CALL InsertClipboardExceptProcess(const char* name);
DRAVOLIN_API int32_t DRAVOLIN_CALL EarseClipboardExceptProcess(const char* name);
DRAVOLIN_API int32_t DRAVOLIN_CALL IsClipboardExceptProcess(const char* name);
DRAVOLIN_API int32_t DRAVOLIN_CALL QMVInsertProtectProcess(const char* name);
DRAVOLIN_API int32_t DRAVOLIN_CALL QMVEarseProtectProcess(const char* name);
DRAVOLIN_API int32_t DRAVOLIN_CALL QMVIsProtectProcess(const char* name);
DRAVOLIN_API int32_t DRAVOLIN_CALL QMVInsertProtectDocumentName(const char* name);
DRAVOLIN_API int32_t DRAVOLIN_CALL QMVEarseProtectDocumentName(const char* name);
DRAVOLIN_API int32_t DRAVOLIN_CALL QMVIsDocumentName(const char* name);

/* ---- Document protection ---- */
DRAVOLIN_API int32_t DRAVOLIN_CALL QMVSetConfigFilePath(const char* path); /* 1: null or 2048+ characters */
DRAVOLIN_API int32_t DRAVOLIN_CALL QMVGetConfigFilePath(char* out /* 2048 bytes */);
/* Codes 1000 (text, -100 when over 511 characters), 1001 (int), 1002 (text, -101 over 259), 1003..1016 (int). */
DRAVOLIN_API int32_t DRAVOLIN_CALL QMVSetPolicy(int32_t code, int32_t value, const char* text);
DRAVOLIN_API int32_t DRAVOLIN_CALL QMVGetPolicy(int32_t code, int32_t* value, char* text /* 512 bytes */);
DRAVOLIN_API int32_t DRAVOLIN_CALL AddQMVDepend(uint32_t pid);
DRAVOLIN_API int32_t DRAVOLIN_CALL DelQMVDepend(uint32_t pid);
/* 1 when a document-protection process is registered; mode 1 drops ended processes first. */
DRAVOLIN_API int32_t DRAVOLIN_CALL P_GetProtectFlag(int32_t mode);

/* ---- Admin log: 0, or -1 (section unavailable, null outputs, over-long key texts) ---- */
DRAVOLIN_API int32_t DRAVOLIN_CALL SetQAdminLog(int32_t pid, int32_t key_number, const char* short_text,
                                                const char* medium_text, const char* key_name,
                                                const char* second_name, const char* key_code,
                                                const char* long_text, const int32_t* values /* 6 or null */);
DRAVOLIN_API int32_t DRAVOLIN_CALL DelQAdminLog(int32_t pid, int32_t key_number, const char* key_name,
                                                const char* key_code);
/* records: room for 50 pointers into this process's view of the log. */
DRAVOLIN_API int32_t DRAVOLIN_CALL GetQAdminLog(AdminLogRecord** records, int32_t* count);

#ifdef __cplusplus
}
#endif

#endif /* DRAVOLIN_H */
