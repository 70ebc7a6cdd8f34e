// The manager channel: when the caller may not carry out a registry step,
// the product's manager service does it with its own rights, over the pipe
// "\\.\pipe\NorvikManage", after a presence check and, when needed, an
// elevated start of the manager.
#pragma once

#include <cstdint>
#include <string>

#include "dravolin/layout.h"
#include "platform/os.h"

namespace dravolin {

constexpr char kManagerPipeName[] = "\\\\.\\pipe\\NorvikManage";
constexpr std::int32_t kManagerNotInstalled = 1004;
constexpr std::int32_t kNoAnswer = DRAVOLIN_MANAGER_NO_ANSWER;
// CallNamedPipe's time-out that waits for a free pipe instance without limit.
constexpr std::uint32_t kWaitForever = 0xFFFFFFFFu;

// The path without its last backslash and what follows; a backslash in the
// first position is never a cut.
std::string DirectoryOfPath(const std::string& path);
int Is64BitWindows(Os& os);
// The directory of this library's own file.
std::string LibraryDirectory(Os& os);
// 1 when one of the manager's executables lies in the library's directory.
int IsManagerInstalled(Os& os);
// The installed copy of the manager, in the system directory (the 32-bit
// one on 64-bit Windows).
std::string InstalledCopyPath(Os& os);
// 1 when a's product version text is byte-wise greater than b's; 0 when a
// does not exist.
int IsProductVersionGreater(Os& os, const char* a, const char* b);

class CNorvikCmd {
 public:
  explicit CNorvikCmd(Os& os) : os_(os) {}

  std::int32_t RequestSet(const char* root_name, const char* key_path, const char* value_name, std::int32_t value,
                          const char* text, std::int32_t value_kind);
  // text_out, when given, must hold 260 bytes.
  std::int32_t RequestGet(const char* root_name, const char* key_path, const char* value_name,
                          std::int32_t* int_out, char* text_out, std::int32_t value_kind);
  // 1004, or the message's Status after the last exchange.
  std::int32_t SendRequest(ManagerRequest& message);
  // 0 when the exchange succeeded, 50 (also stored in Status) when not.
  std::int32_t CallManager(ManagerRequest& message);
  // 1 when the local copy of the manager is newer than the installed one.
  int IsLocalCopyNewer();
  // Starts the manager elevated with the parameter "0" and waits for it to
  // end; 0 when it is not in the library's directory.
  int LaunchManager();

  std::int32_t VersionChecked = 0;

 private:
  Os& os_;
};

// A request message for the given step, zero-filled first.
ManagerRequest BuildManagerRequest(std::int32_t command, const char* root_name, const char* key_path,
                                   const char* value_name, std::int32_t value, const char* text,
                                   std::int32_t value_kind);

}  // namespace dravolin
