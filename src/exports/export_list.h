// Every export of Dravolin.dll, once, in the order of dravolin.def (a host
// test checks that the two agree). DRAVOLIN_EXPORT_LIST(X) expands X(name)
// for each; the tables of the tests iterate it, and their coverage checks
// compare with it rather than with a count.
#pragma once

#define DRAVOLIN_EXPORT_LIST(X)   \
  X(CloseMemMap)                  \
  X(Q_GetShareData)               \
  X(Q_SetPiece)                   \
  X(Q_GetPiece)                   \
  X(Q_SetClipBoardOwner)          \
  X(Q_GetClipBoardOwner)          \
  X(SetDefaultProtect)            \
  X(SetDomain)                    \
  X(GetDomain)                    \
  X(SetImagePath)                 \
  X(GetImagePath)                 \
  X(IsOwnerProcessMe)             \
  X(InsertExceptProcess)          \
  X(EarseExceptProcess)           \
  X(IsExceptProcess)              \
  X(InsertInjectExceptProcess)    \
  X(EarseInjectExceptProcess)     \
  X(IsInjectExceptProcess)        \
  X(InsertClipboardExceptProcess) \
  X(EarseClipboardExceptProcess)  \
  X(IsClipboardExceptProcess)     \
  X(QMVInsertProtectProcess)      \
  X(QMVEarseProtectProcess)       \
  X(QMVIsProtectProcess)          \
  X(QMVInsertProtectDocumentName) \
  X(QMVEarseProtectDocumentName)  \
  X(QMVIsDocumentName)            \
  X(QMVSetConfigFilePath)         \
  X(QMVGetConfigFilePath)         \
  X(QMVSetPolicy)                 \
  X(QMVGetPolicy)                 \
  X(AddQMVDepend)                 \
  X(DelQMVDepend)                 \
  X(P_GetProtectFlag)             \
  X(SetQAdminLog)                 \
  X(DelQAdminLog)                 \
  X(GetQAdminLog)                 \
  X(AddDepend)                    \
  X(DelDepend)                    \
  X(Q_SetProtectFlag)             \
  X(Q_GetProtectCount)            \
  X(Q_GetProtectFlag)             \
  X(AddDependHwnd)                \
  X(DelDependHwnd)                \
  X(Q_SetProtect)                 \
  X(Q_GetProtect)

// The names as a table, and their number.
#define DRAVOLIN_EXPORT_NAME(name) #name,
inline constexpr const char* kDravolinExportNames[] = {DRAVOLIN_EXPORT_LIST(DRAVOLIN_EXPORT_NAME)};
#undef DRAVOLIN_EXPORT_NAME
inline constexpr int kDravolinExportCount = sizeof kDravolinExportNames / sizeof kDravolinExportNames[0];
