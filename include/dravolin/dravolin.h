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

#ifdef __cplusplus
}
#endif

#endif /* DRAVOLIN_H */
