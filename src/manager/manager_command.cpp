#include "manager/manager_command.h"

#include <cstring>

#include "common/ascii.h"
#include "manager/registry_store.h"
#include "manager/version_info.h"
#include "sections/shared_memory.h"

namespace dravolin {
namespace {

// Every path here is built for a 260-byte buffer (MAX_PATH); a longer one
// names no file we look for.
constexpr std::size_t kMaxPath = 260;

constexpr const char* kManagerNames[] = {"NorvikMng.exe", "NORVIKBSystem.exe", "NORVIKSystem.exe"};
constexpr char kLauncher[] = "\\NorvikMng.exe";
constexpr char kLocalCopy[] = "\\NorvikBSystem.exe";
constexpr char kInstalledCopy[] = "\\NorvikSystem.exe";

bool Fits(const std::string& path) { return path.size() < kMaxPath; }

bool Exists(Os& os, const std::string& path) { return Fits(path) && os.FileExists(path.c_str()); }

std::string ProductVersionOf(Os& os, const std::string& path) {
  CFileVersionInfo info(os);
  if (Fits(path)) info.LoadFromFile(path.c_str());
  std::string version = info.GetProductVersion();
  if (version.size() >= kMaxPath) version.resize(kMaxPath - 1);
  return version;
}

}  // namespace

std::string DirectoryOfPath(const std::string& path) {
  const std::size_t cut = path.find_last_of('\\');
  return cut == std::string::npos || cut == 0 ? path : path.substr(0, cut);
}

int Is64BitWindows(Os& os) { return os.NativeProcessorArchitecture() == kProcessorArchitectureAmd64 ? 1 : 0; }

std::string LibraryDirectory(Os& os) {
  char path[2048];
  if (!os.ModulePath(true, path, sizeof path)) return {};
  return DirectoryOfPath(path);
}

int IsManagerInstalled(Os& os) {
  const std::string directory = LibraryDirectory(os);
  for (const char* name : kManagerNames)
    if (Exists(os, directory + "\\" + name)) return 1;
  return 0;
}

int IsProductVersionGreater(Os& os, const char* a, const char* b) {
  const std::string va = ProductVersionOf(os, a);
  if (!Exists(os, a)) return 0;
  const std::string vb = ProductVersionOf(os, b);
  // Byte-wise over a's length; b's bytes past its end read as its zeros.
  for (std::size_t i = 0; i < va.size(); ++i) {
    const auto ca = static_cast<unsigned char>(va[i]);
    const auto cb = static_cast<unsigned char>(i < vb.size() ? vb[i] : '\0');
    if (ca != cb) return ca > cb ? 1 : 0;
  }
  return 0;
}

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
  StoreTextCut(m.RootName, root_name);
  StoreTextCut(m.KeyPath, key_path);
  StoreTextCut(m.ValueName, value_name);
  if (text != nullptr) StoreTextCut(m.TextValue, text);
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
  ManagerRequest m =
      BuildManagerRequest(DRAVOLIN_MANAGER_GET, root_name, key_path, value_name, 0, nullptr, value_kind);
  const std::int32_t result = SendRequest(m);
  // Without an answer these are still the request's 0 and empty text.
  if (value_kind == kValueKindDword && int_out != nullptr) *int_out = m.IntValue;
  if (value_kind == kValueKindText && text_out != nullptr) CopyTextOut(text_out, m.TextValue);
  return result;
}

std::int32_t CNorvikCmd::SendRequest(ManagerRequest& message) {
  if (!IsManagerInstalled(os_)) return kManagerNotInstalled;
  if (VersionChecked == 0) {
    if (IsLocalCopyNewer()) {
      LaunchManager();
      CallManager(message);
      return message.Status;
    }
    VersionChecked = 1;
  }
  if (CallManager(message) == kNoAnswer) {
    LaunchManager();
    CallManager(message);
  }
  return message.Status;
}

std::string InstalledCopyPath(Os& os) {
  char system[kMaxPath] = "";
  if (Is64BitWindows(os)) {
    os.SystemWow64Directory(system, sizeof system);
  } else {
    os.SystemDirectory(system, sizeof system);
  }
  return std::string(system) + kInstalledCopy;
}

namespace {

struct ManagerImages {
  Os& os;
  std::string paths[4];
};

// The pipe's server must be one of the manager's own executables: beside
// this library, or the installed copy in the system directory.
bool IsManagerImage(const char* server_image, void* context) {
  auto* images = static_cast<ManagerImages*>(context);
  for (const std::string& path : images->paths) {
    char long_path[kMaxPath];
    if (images->os.LongPath(path.c_str(), long_path, sizeof long_path) && EqualsIgnoringAsciiCase(long_path, server_image))
      return true;
  }
  return false;
}

}  // namespace

std::int32_t CNorvikCmd::CallManager(ManagerRequest& message) {
  const std::string directory = LibraryDirectory(os_);
  ManagerImages images{os_,
                       {directory + "\\" + kManagerNames[0], directory + "\\" + kManagerNames[1],
                        directory + "\\" + kManagerNames[2], InstalledCopyPath(os_)}};
  if (os_.TransactPipe(kManagerPipeName, &message, sizeof message, &message, sizeof message, kWaitForever,
                       IsManagerImage, &images))
    return 0;
  message.Status = kNoAnswer;
  return kNoAnswer;
}

int CNorvikCmd::IsLocalCopyNewer() {
  const std::string local = LibraryDirectory(os_) + kLocalCopy;
  return IsProductVersionGreater(os_, local.c_str(), InstalledCopyPath(os_).c_str());
}

int CNorvikCmd::LaunchManager() {
  const std::string launcher = LibraryDirectory(os_) + kLauncher;
  if (!Exists(os_, launcher)) return 0;
  const OsHandle process = os_.ShellExecuteElevated(launcher.c_str(), "0");
  if (process != 0) {
    os_.WaitForProcessEnd(process);
    os_.CloseHandle(process);
  }
  return 1;
}

}  // namespace dravolin
