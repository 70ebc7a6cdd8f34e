/*
 * Byte layouts of the four shared sections, the dependent-window entry, the
 * admin log record and the manager pipe message.
 *
 * These structures are a cross-process format: every process that loads the
 * library, and every caller of Q_GetShareData and GetQAdminLog, reads them in
 * place. All integers are 32-bit little-endian. Every field lies at its
 * natural alignment, so no packing is needed; the checks at the end of this
 * file pin every offset and size at compile time, for the library and for
 * every component that includes this header.
 */
#ifndef DRAVOLIN_LAYOUT_H
#define DRAVOLIN_LAYOUT_H

#include "dravolin/language.h"
#if DRAVOLIN_LANGUAGE_OK

#include <stddef.h>
#include <stdint.h>

#include "dravolin/names.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Section sizes; their names are in names.h. */
#define DRAVOLIN_MAIN_SECTION_SIZE 425944u
#define DRAVOLIN_EXCEPT_SECTION_SIZE 200708u
#define DRAVOLIN_QMV_SECTION_SIZE 139764u
#define DRAVOLIN_ADMINLOG_SECTION_SIZE 247800u

/* Table capacities. */
#define DRAVOLIN_NAME_SLOT_SIZE 260
#define DRAVOLIN_NAME_SLOTS 255
/* A cursor list (except, inject, clipboard) cycles through the first 254
 * of its 255 slots; the last one is never written or tested. */
#define DRAVOLIN_CURSOR_POSITIONS 254
#define DRAVOLIN_PID_SLOTS 255
#define DRAVOLIN_KEYS_PER_PID 255
#define DRAVOLIN_WINDOW_ENTRIES 100
#define DRAVOLIN_ADMINLOG_RECORDS 50

/* A zero-terminated ANSI text of at most 259 characters; empty when Text[0] is 0. */
typedef struct NameSlot {
  char Text[DRAVOLIN_NAME_SLOT_SIZE];
} NameSlot;

/* Kind codes of a DependWindowEntry. */
#define DRAVOLIN_WINDOW_KIND_FREE 0
#define DRAVOLIN_WINDOW_KIND_BY_HANDLE 2
#define DRAVOLIN_WINDOW_KIND_MAIN_WINDOW 6

typedef struct DependWindowEntry {
  uint32_t ProcessId;
  int32_t Kind;       /* 0 marks a free slot */
  char TextKey[100];  /* always zero as written by the library */
  char ClassKey[100]; /* always zero as written by the library */
  int32_t Rect[4];    /* left, top, right, bottom; always zero as written */
  uint32_t Window;    /* HWND: its low 32 bits, meaningful in both bitnesses */
  uint32_t Reserved228;
  uint32_t WindowObject; /* opaque tag of the writing process; never dereference */
  uint32_t Reserved236;
} DependWindowEntry;

typedef struct MainSegment {
  NameSlot ExceptNames[DRAVOLIN_NAME_SLOTS];
  int32_t ExceptNext;
  int32_t DependKeyRows[DRAVOLIN_PID_SLOTS][DRAVOLIN_KEYS_PER_PID];
  int32_t ProtectCount;
  NameSlot OwnerNames[DRAVOLIN_NAME_SLOTS];
  int32_t OwnerCount;
  int32_t Piece;
  int32_t DependWindowCount;
  int32_t DependWindowCursor;
  DependWindowEntry DependWindowEntries[DRAVOLIN_WINDOW_ENTRIES];
  int32_t DefaultProtect;
  char ImagePath[4096];
  uint32_t ProtectPids[DRAVOLIN_PID_SLOTS];
  int32_t Reserved421844;
  char ClipboardOwner[2000];
  char Domain[260];
  uint8_t Reserved424108[1732];
  /* OptionBlock, 425,840 to 425,943. */
  int32_t Option1005;
  int32_t Option1004;
  int32_t Reserved425848[3];
  int32_t Option1020;
  int32_t Option1019;
  int32_t Option1018;
  int32_t Option1017;
  int32_t Option1016;
  int32_t Option1015;
  int32_t Option1014;
  int32_t Option1013;
  int32_t Option1011;
  int32_t SavedOption1010;
  int32_t SavedOption1009;
  int32_t SavedOption1008;
  int32_t Option1010;
  int32_t Option1009;
  int32_t Option1008;
  int32_t Option1007;
  int32_t Option1006;
  int32_t ExceptCount; /* belongs to the except list, not to the options */
  int32_t Option1000;
  int32_t Option1001;
  int32_t Option1002;
} MainSegment;

/* One cursor list of ExceptSegment: cursor, count, slots, in this order. */
typedef struct CursorListBlock {
  int32_t Next;
  int32_t Count;
  NameSlot Names[DRAVOLIN_NAME_SLOTS];
} CursorListBlock;

typedef struct ExceptSegment {
  CursorListBlock InjectExcept;
  uint8_t Reserved66308[32000];
  CursorListBlock ClipboardExcept;
  uint8_t Reserved164616[36092];
} ExceptSegment;

typedef struct QmvPolicy {
  char Policy1000[512];
  int32_t Policy1001;
  char Policy1002[260];
  int32_t Policy1003To1016[14]; /* value of code 1003 + k at index k */
} QmvPolicy;

typedef struct QmvSegment {
  char QmvConfigPath[2048];
  uint32_t QmvPids[DRAVOLIN_PID_SLOTS];
  NameSlot QmvProtectNames[DRAVOLIN_NAME_SLOTS];
  NameSlot QmvDocumentNames[DRAVOLIN_NAME_SLOTS];
  QmvPolicy Policy;
  uint8_t Reserved136500[3264];
} QmvSegment;

typedef struct AdminLogRecord {
  int32_t LogPid; /* > 0: in use; <= 0: free */
  int32_t LogValues[6];
  uint8_t Reserved28[176];
  int32_t LogKeyNumber;
  char LogShortText[20];
  char LogMediumText[100];
  char LogKeyName[260];
  char LogSecondName[260];
  char LogKeyCode[10];
  char LogLongText[4098];
} AdminLogRecord;

typedef struct AdminLogSegment {
  AdminLogRecord AdminLogRecords[DRAVOLIN_ADMINLOG_RECORDS];
} AdminLogSegment;

/* Message of the manager's pipe (names.h), request and reply alike. */
#define DRAVOLIN_MANAGER_SET 2009
#define DRAVOLIN_MANAGER_GET 2010
#define DRAVOLIN_MANAGER_TRAILER 2017

typedef struct ManagerRequest {
  int32_t Command;
  int32_t Reserved4;
  int32_t ValueKind; /* 100 REG_DWORD, 101 REG_SZ */
  int32_t IntValue;
  int32_t Status;
  char RootName[260];
  char KeyPath[260];
  char ValueName[260];
  char TextValue[260];
  uint8_t Reserved1060[760];
  int32_t Trailer;
} ManagerRequest;

/* ---- Compile-time checks of every offset and width ----
 * Every field is a fixed-width integer or byte array, so 32-bit and 64-bit
 * builds share these layouts byte for byte. */
#ifdef __cplusplus
#define DRAVOLIN_LAYOUT_ASSERT(cond) static_assert(cond, #cond)
#else
#define DRAVOLIN_LAYOUT_ASSERT(cond) _Static_assert(cond, #cond)
#endif
#define DRAVOLIN_AT(type, field, offset) DRAVOLIN_LAYOUT_ASSERT(offsetof(type, field) == (offset))

DRAVOLIN_LAYOUT_ASSERT(sizeof(NameSlot) == 260);

DRAVOLIN_LAYOUT_ASSERT(sizeof(DependWindowEntry) == 240);
DRAVOLIN_AT(DependWindowEntry, Kind, 4);
DRAVOLIN_AT(DependWindowEntry, TextKey, 8);
DRAVOLIN_AT(DependWindowEntry, ClassKey, 108);
DRAVOLIN_AT(DependWindowEntry, Rect, 208);
DRAVOLIN_AT(DependWindowEntry, Window, 224);
DRAVOLIN_AT(DependWindowEntry, Reserved228, 228);
DRAVOLIN_AT(DependWindowEntry, WindowObject, 232);
DRAVOLIN_AT(DependWindowEntry, Reserved236, 236);

DRAVOLIN_LAYOUT_ASSERT(sizeof(MainSegment) == DRAVOLIN_MAIN_SECTION_SIZE);
DRAVOLIN_AT(MainSegment, ExceptNames, 0);
DRAVOLIN_AT(MainSegment, ExceptNext, 66300);
DRAVOLIN_AT(MainSegment, DependKeyRows, 66304);
DRAVOLIN_AT(MainSegment, ProtectCount, 326404);
DRAVOLIN_AT(MainSegment, OwnerNames, 326408);
DRAVOLIN_AT(MainSegment, OwnerCount, 392708);
DRAVOLIN_AT(MainSegment, Piece, 392712);
DRAVOLIN_AT(MainSegment, DependWindowCount, 392716);
DRAVOLIN_AT(MainSegment, DependWindowCursor, 392720);
DRAVOLIN_AT(MainSegment, DependWindowEntries, 392724);
DRAVOLIN_AT(MainSegment, DefaultProtect, 416724);
DRAVOLIN_AT(MainSegment, ImagePath, 416728);
DRAVOLIN_AT(MainSegment, ProtectPids, 420824);
DRAVOLIN_AT(MainSegment, Reserved421844, 421844);
DRAVOLIN_AT(MainSegment, ClipboardOwner, 421848);
DRAVOLIN_AT(MainSegment, Domain, 423848);
DRAVOLIN_AT(MainSegment, Reserved424108, 424108);
DRAVOLIN_AT(MainSegment, Option1005, 425840);
DRAVOLIN_AT(MainSegment, Option1004, 425844);
DRAVOLIN_AT(MainSegment, Reserved425848, 425848);
DRAVOLIN_AT(MainSegment, Option1020, 425860);
DRAVOLIN_AT(MainSegment, Option1019, 425864);
DRAVOLIN_AT(MainSegment, Option1018, 425868);
DRAVOLIN_AT(MainSegment, Option1017, 425872);
DRAVOLIN_AT(MainSegment, Option1016, 425876);
DRAVOLIN_AT(MainSegment, Option1015, 425880);
DRAVOLIN_AT(MainSegment, Option1014, 425884);
DRAVOLIN_AT(MainSegment, Option1013, 425888);
DRAVOLIN_AT(MainSegment, Option1011, 425892);
DRAVOLIN_AT(MainSegment, SavedOption1010, 425896);
DRAVOLIN_AT(MainSegment, SavedOption1009, 425900);
DRAVOLIN_AT(MainSegment, SavedOption1008, 425904);
DRAVOLIN_AT(MainSegment, Option1010, 425908);
DRAVOLIN_AT(MainSegment, Option1009, 425912);
DRAVOLIN_AT(MainSegment, Option1008, 425916);
DRAVOLIN_AT(MainSegment, Option1007, 425920);
DRAVOLIN_AT(MainSegment, Option1006, 425924);
DRAVOLIN_AT(MainSegment, ExceptCount, 425928);
DRAVOLIN_AT(MainSegment, Option1000, 425932);
DRAVOLIN_AT(MainSegment, Option1001, 425936);
DRAVOLIN_AT(MainSegment, Option1002, 425940);

DRAVOLIN_LAYOUT_ASSERT(sizeof(CursorListBlock) == 66308);
DRAVOLIN_LAYOUT_ASSERT(sizeof(ExceptSegment) == DRAVOLIN_EXCEPT_SECTION_SIZE);
DRAVOLIN_AT(ExceptSegment, InjectExcept.Next, 0);
DRAVOLIN_AT(ExceptSegment, InjectExcept.Count, 4);
DRAVOLIN_AT(ExceptSegment, InjectExcept.Names, 8);
DRAVOLIN_AT(ExceptSegment, Reserved66308, 66308);
DRAVOLIN_AT(ExceptSegment, ClipboardExcept.Next, 98308);
DRAVOLIN_AT(ExceptSegment, ClipboardExcept.Count, 98312);
DRAVOLIN_AT(ExceptSegment, ClipboardExcept.Names, 98316);
DRAVOLIN_AT(ExceptSegment, Reserved164616, 164616);

DRAVOLIN_LAYOUT_ASSERT(sizeof(QmvPolicy) == 832);
DRAVOLIN_LAYOUT_ASSERT(sizeof(QmvSegment) == DRAVOLIN_QMV_SECTION_SIZE);
DRAVOLIN_AT(QmvSegment, QmvConfigPath, 0);
DRAVOLIN_AT(QmvSegment, QmvPids, 2048);
DRAVOLIN_AT(QmvSegment, QmvProtectNames, 3068);
DRAVOLIN_AT(QmvSegment, QmvDocumentNames, 69368);
DRAVOLIN_AT(QmvSegment, Policy, 135668);
DRAVOLIN_AT(QmvSegment, Policy.Policy1000, 135668);
DRAVOLIN_AT(QmvSegment, Policy.Policy1001, 136180);
DRAVOLIN_AT(QmvSegment, Policy.Policy1002, 136184);
DRAVOLIN_AT(QmvSegment, Policy.Policy1003To1016, 136444);
DRAVOLIN_AT(QmvSegment, Reserved136500, 136500);

DRAVOLIN_LAYOUT_ASSERT(sizeof(AdminLogRecord) == 4956);
DRAVOLIN_AT(AdminLogRecord, LogValues, 4);
DRAVOLIN_AT(AdminLogRecord, Reserved28, 28);
DRAVOLIN_AT(AdminLogRecord, LogKeyNumber, 204);
DRAVOLIN_AT(AdminLogRecord, LogShortText, 208);
DRAVOLIN_AT(AdminLogRecord, LogMediumText, 228);
DRAVOLIN_AT(AdminLogRecord, LogKeyName, 328);
DRAVOLIN_AT(AdminLogRecord, LogSecondName, 588);
DRAVOLIN_AT(AdminLogRecord, LogKeyCode, 848);
DRAVOLIN_AT(AdminLogRecord, LogLongText, 858);
DRAVOLIN_LAYOUT_ASSERT(sizeof(AdminLogSegment) == DRAVOLIN_ADMINLOG_SECTION_SIZE);

DRAVOLIN_LAYOUT_ASSERT(sizeof(ManagerRequest) == 1824);
DRAVOLIN_AT(ManagerRequest, Reserved4, 4);
DRAVOLIN_AT(ManagerRequest, ValueKind, 8);
DRAVOLIN_AT(ManagerRequest, IntValue, 12);
DRAVOLIN_AT(ManagerRequest, Status, 16);
DRAVOLIN_AT(ManagerRequest, RootName, 20);
DRAVOLIN_AT(ManagerRequest, KeyPath, 280);
DRAVOLIN_AT(ManagerRequest, ValueName, 540);
DRAVOLIN_AT(ManagerRequest, TextValue, 800);
DRAVOLIN_AT(ManagerRequest, Reserved1060, 1060);
DRAVOLIN_AT(ManagerRequest, Trailer, 1820);

#undef DRAVOLIN_AT
#undef DRAVOLIN_LAYOUT_ASSERT

#ifdef __cplusplus
}
#endif

#endif /* DRAVOLIN_LANGUAGE_OK */

#endif /* DRAVOLIN_LAYOUT_H */
