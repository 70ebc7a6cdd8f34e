// One known picture of the shared state, written by one process and checked
// by another, through each one's own Dravolin.dll: the mixed-bitness tests
// write it from a 32-bit process and read it from a 64-bit one, and the
// reverse. The test program and dravolin_child.exe both include it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "dravolin/layout.h"
#include "dravolin/results.h"

namespace exercise {

// The exports it needs, looked up by name in a loaded Dravolin.dll.
struct Exports {
  // The handle is only borrowed: nothing here loads or frees the library, so it must stay loaded
  // for as long as this object or a pointer it gave out is in use.
  explicit Exports(HMODULE dll) : dll_(dll) {}
  template <typename Fn>
  Fn* Get(const char* name) const {
    // Nothing compares Fn with the export's real signature, so each call site has to spell it
    // exactly.
    return reinterpret_cast<Fn*>(reinterpret_cast<void*>(GetProcAddress(dll_, name)));
  }

 private:
  HMODULE dll_;
};

constexpr int32_t kPiece = 0x5A5A1234;
// Order matters: Write registers the keys in this order, and Verify expects the first in column 0
// of the process's row and the second in column 1.
constexpr int32_t kKeys[] = {7, 0x7FFF0009};
constexpr int32_t kPolicyValue = -77;
constexpr int32_t kOptionValue = 0x0C0FFEE;
// Both signs and the largest int32_t are present, and Verify compares the whole array byte for
// byte.
constexpr int32_t kLogValues[6] = {-1, 2, -3, 4, -5, 0x7FFFFFFF};
const char* const kDomain = "mixed.example";
const char* const kImagePath = "C:\\Mixed\\image.png";
const char* const kClipboardOwner = "C:\\Mixed\\clip-owner.exe";
const char* const kConfigPath = "C:\\Mixed\\qmv.ini";
const char* const kPolicyText = "mixed watermark";
// One name per list, and a path each is found in.
const char* const kListNames[5][2] = {{"mixed-except.exe", "C:\\x\\MIXED-EXCEPT.EXE"},
                                      {"mixed-inject.exe", "D:\\mixed-inject.exe"},
                                      {"mixed-clip.exe", "mixed-clip.exe.bak"},
                                      {"mixed-qmvp.exe", "C:\\mixed-qmvp.exe"},
                                      {"mixed.docx", "\\\\server\\MIXED.DOCX"}};
// Rows pair by index with kListNames. Write calls column 0 with the name, Verify column 1 with the
// path, and both loops have a fixed bound of 5.
const char* const kListExports[5][2] = {{"InsertExceptProcess", "IsExceptProcess"},
                                        {"InsertInjectExceptProcess", "IsInjectExceptProcess"},
                                        {"InsertClipboardExceptProcess", "IsClipboardExceptProcess"},
                                        {"QMVInsertProtectProcess", "QMVIsProtectProcess"},
                                        {"QMVInsertProtectDocumentName", "QMVIsDocumentName"}};

// Writes the picture: pid is registered with both keys and as a
// document-protection process and owns a log record; window is recorded by
// its handle. An empty answer means every call succeeded.
inline std::string Write(const Exports& e, uint32_t pid, void* window) {
  auto fail = [](const char* what) { return std::string(what) + " failed"; };
  if (e.Get<int32_t(int32_t)>("SetDefaultProtect")(0) != DRAVOLIN_OK) return fail("SetDefaultProtect");
  if (e.Get<int32_t(int32_t)>("Q_SetPiece")(kPiece) != DRAVOLIN_OK) return fail("Q_SetPiece");
  if (e.Get<int32_t(const char*)>("SetDomain")(kDomain) != DRAVOLIN_OK) return fail("SetDomain");
  if (e.Get<int32_t(const char*)>("SetImagePath")(kImagePath) != DRAVOLIN_OK) return fail("SetImagePath");
  if (e.Get<int32_t(const char*)>("Q_SetClipBoardOwner")(kClipboardOwner) != DRAVOLIN_OK)
    return fail("Q_SetClipBoardOwner");
  for (int i = 0; i < 5; ++i)
    if (e.Get<int32_t(const char*)>(kListExports[i][0])(kListNames[i][0]) != DRAVOLIN_OK)
      return fail(kListExports[i][0]);
  if (e.Get<int32_t(const char*)>("QMVSetConfigFilePath")(kConfigPath) != DRAVOLIN_OK)
    return fail("QMVSetConfigFilePath");
  auto set_policy = e.Get<int32_t(int32_t, int32_t, const char*)>("QMVSetPolicy");
  if (set_policy(1000, 0, kPolicyText) != DRAVOLIN_OK || set_policy(1005, kPolicyValue, nullptr) != DRAVOLIN_OK)
    return fail("QMVSetPolicy");
  e.Get<void(int32_t, int32_t)>("Q_SetProtect")(1017, kOptionValue);
  for (int32_t key : kKeys)
    if (e.Get<int32_t(uint32_t, int32_t)>("AddDepend")(pid, key) != DRAVOLIN_OK) return fail("AddDepend");
  if (e.Get<int32_t(uint32_t)>("AddQMVDepend")(pid) != DRAVOLIN_OK) return fail("AddQMVDepend");
  if (e.Get<int32_t(int32_t, int32_t, const char*, const char*, const char*, const char*, const char*, const char*,
                    const int32_t*)>("SetQAdminLog")(static_cast<int32_t>(pid), 31, "short", "medium", "mixed-key",
                                                     "second", "CODE", "long text", kLogValues) != DRAVOLIN_OK)
    return fail("SetQAdminLog");
  if (e.Get<int32_t(void*)>("AddDependHwnd")(window) != DRAVOLIN_OK) return fail("AddDependHwnd");
  return {};
}

// The settings, texts, lists, policies and option of the picture; the first
// difference in words, or empty.
inline std::string VerifySettings(const Exports& e) {
  char text[4096];
  if (e.Get<int32_t()>("Q_GetPiece")() != kPiece) return "piece";
  auto text_is = [&](const char* getter, const char* expected) {
    return e.Get<int32_t(char*)>(getter)(text) == DRAVOLIN_OK && std::strcmp(text, expected) == 0;
  };
  if (!text_is("GetDomain", kDomain)) return "domain";
  if (!text_is("GetImagePath", kImagePath)) return "image path";
  if (!text_is("Q_GetClipBoardOwner", kClipboardOwner)) return "clipboard owner";
  if (!text_is("QMVGetConfigFilePath", kConfigPath)) return "config path";
  for (int i = 0; i < 5; ++i)
    if (e.Get<int32_t(const char*)>(kListExports[i][1])(kListNames[i][1]) != DRAVOLIN_LISTED) return kListExports[i][1];
  int32_t value = 0;
  auto get_policy = e.Get<int32_t(int32_t, int32_t*, char*)>("QMVGetPolicy");
  if (get_policy(1000, &value, text) != DRAVOLIN_OK || std::strcmp(text, kPolicyText) != 0) return "policy 1000";
  if (get_policy(1005, &value, text) != DRAVOLIN_OK || value != kPolicyValue) return "policy 1005";
  if (e.Get<int32_t(int32_t)>("Q_GetProtect")(1017) != kOptionValue) return "option 1017";
  return {};
}

// pid's registration with both keys, its document protection, and the
// window entry.
inline std::string VerifyTables(const Exports& e, uint32_t pid, uint32_t window) {
  const MainSegment* main = e.Get<MainSegment*()>("Q_GetShareData")();
  if (main == nullptr) return "Q_GetShareData";
  bool registered = false;
  for (int r = 0; r < DRAVOLIN_PID_SLOTS; ++r) {
    if (main->ProtectPids[r] != pid) continue;
    registered = main->DependKeyRows[r][0] == kKeys[0] && main->DependKeyRows[r][1] == kKeys[1];
  }
  if (!registered) return "registration and keys";
  if (e.Get<int32_t(int32_t)>("P_GetProtectFlag")(0) != 1) return "document-protection process";
  bool recorded = false;
  for (int i = 0; i < main->DependWindowCount && i < DRAVOLIN_WINDOW_ENTRIES; ++i)
    recorded = recorded || (main->DependWindowEntries[i].Kind == 2 && main->DependWindowEntries[i].Window == window);
  if (!recorded) return "window entry";
  return {};
}

// pid's admin log record.
inline std::string VerifyLog(const Exports& e, uint32_t pid) {
  AdminLogRecord* records[DRAVOLIN_ADMINLOG_RECORDS];
  int32_t count = 0;
  if (e.Get<int32_t(AdminLogRecord**, int32_t*)>("GetQAdminLog")(records, &count) != DRAVOLIN_OK) return "GetQAdminLog";
  for (int i = 0; i < count; ++i) {
    const AdminLogRecord& r = *records[i];
    if (static_cast<uint32_t>(r.LogPid) == pid && r.LogKeyNumber == 31 && std::strcmp(r.LogKeyName, "mixed-key") == 0 &&
        std::strcmp(r.LogLongText, "long text") == 0 && std::memcmp(r.LogValues, kLogValues, sizeof kLogValues) == 0)
      return {};
  }
  return "admin log record";
}

// Checks the picture; the first difference in words, or empty.
inline std::string Verify(const Exports& e, uint32_t pid, uint32_t window) {
  std::string difference = VerifySettings(e);
  if (difference.empty()) difference = VerifyTables(e, pid, window);
  if (difference.empty()) difference = VerifyLog(e, pid);
  return difference;
}

}  // namespace exercise
