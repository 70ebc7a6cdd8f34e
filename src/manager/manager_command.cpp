#include "manager/manager_command.h"

#include <cstring>
#include <string>

#include "common/ascii.h"
#include "common/untrusted_fields.h"
#include "manager/manager_presence.h"
#include "manager/registry_store.h"

namespace dravolin {
namespace {

constexpr std::size_t kMaxPath = 260;

struct ManagerImages {
  FileOs& files;
  std::string paths[4];
};

// Where the pipe's server can be opened, its executable must be one of the
// manager's own: beside this library, or the installed copy.
bool IsManagerImage(const char* server_image, void* context) {
  auto* images = static_cast<ManagerImages*>(context);
  for (const std::string& path : images->paths) {
    char long_path[kMaxPath];
    if (images->files.LongPath(path.c_str(), long_path, sizeof long_path) &&
        EqualsIgnoringAsciiCase(long_path, server_image))
      return true;
  }
  return false;
}

}  // namespace

ManagerRequest BuildManagerRequest(std::int32_t command, const char* root_name, const char* key_path,
                                   const char* value_name, std::int32_t value, const char* text,
                                   std::int32_t value_kind) {
  ManagerRequest m;
  std::memset(&m, 0, sizeof m);
  m.Command = command;
  m.Trailer = DRAVOLIN_MANAGER_TRAILER;
  m.Status = kNoAnswer;
  m.ValueKind = value_kind;
  m.IntValue = value;
  StoreText(m.RootName, root_name);
  StoreText(m.KeyPath, key_path);
  StoreText(m.ValueName, value_name);
  if (text != nullptr) StoreText(m.TextValue, text);
  return m;
}

std::int32_t CNorvikCmd::RequestSet(const char* root_name, const char* key_path, const char* value_name,
                                    std::int32_t value, const char* text, std::int32_t value_kind) {
  ManagerRequest m =
      BuildManagerRequest(DRAVOLIN_MANAGER_SET, root_name, key_path, value_name, value, text, value_kind);
  return SendRequest(m);
}

std::int32_t CNorvikCmd::RequestGet(const char* root_name, const char* key_path, const char* value_name,
                                    std::int32_t* int_out, char* text_out, std::int32_t value_kind) {
  ManagerRequest m = BuildManagerRequest(DRAVOLIN_MANAGER_GET, root_name, key_path, value_name, 0, nullptr, value_kind);
  const std::int32_t result = SendRequest(m);
  // Without an answer these are still the request's 0 and empty text.
  if (value_kind == kValueKindDword && int_out != nullptr) *int_out = m.IntValue;
  if (value_kind == kValueKindText && text_out != nullptr) CopyTextOut(text_out, m.TextValue);
  return result;
}

std::int32_t CNorvikCmd::SendRequest(ManagerRequest& message) {
  if (!IsManagerInstalled(os_.processes, os_.files)) return kManagerNotInstalled;
  if (!version_checked_) {
    if (IsLocalCopyNewer()) {
      LaunchManager();
      CallManager(message);
      return message.Status;
    }
    version_checked_ = true;
  }
  if (CallManager(message) == kNoAnswer) {
    LaunchManager();
    CallManager(message);
  }
  return message.Status;
}

// The reply is read into a buffer of its own that starts as a copy of the
// request, so that a reply shorter than the message overwrites only its own
// length. It is taken only when the exchange succeeded: a failed one (a
// reply longer than the message, a server refused) leaves the request as it
// was, with Status 50.
std::int32_t CNorvikCmd::CallManager(ManagerRequest& message) {
  const std::string directory = LibraryDirectory(os_.processes);
  if (directory.empty()) {
    message.Status = kNoAnswer;
    return kNoAnswer;
  }
  ManagerImages images{os_.files,
                       {directory + "\\" + kManagerExecutables[0], directory + "\\" + kManagerExecutables[1],
                        directory + "\\" + kManagerExecutables[2], InstalledCopyPath(os_.files)}};
  ManagerRequest reply = message;
  if (os_.shell.TransactPipe(DRAVOLIN_MANAGER_PIPE_NAME, &message, sizeof message, &reply, sizeof reply, kManagerWaitMs,
                             IsManagerImage, &images)) {
    message = reply;
    return 0;
  }
  message.Status = kNoAnswer;
  return kNoAnswer;
}

bool CNorvikCmd::IsLocalCopyNewer() {
  return IsProductVersionGreater(os_.files, LocalCopyPath(os_.processes), InstalledCopyPath(os_.files));
}

bool CNorvikCmd::LaunchManager() { return LaunchManagerFrom(os_.processes, os_.files, os_.shell); }

}  // namespace dravolin
