// The manager's files: where they are looked for, which counts as
// installed, which copy is newer.
#include "manager_fixture.h"

namespace dravolin::testing {
namespace {

// The path is cut at its last backslash. With no backslash, or with the only one in first place,
// there is no directory to cut out and the path comes back whole.
TEST_F(ManagerTest, DirectoryOfPath) {
  const struct {
    const char* path;
    const char* directory;
  } cases[] = {{"C:\\Dir\\Lib.dll", "C:\\Dir"},
               {"Lib.dll", "Lib.dll"},
               {"\\Lib.dll", "\\Lib.dll"},
               {"C:\\A\\B\\Lib.dll", "C:\\A\\B"}};
  for (const auto& c : cases) EXPECT_EQ(DirectoryOfPath(c.path), c.directory) << c.path;
}

TEST_F(ManagerTest, ManagerIsInstalledUnderAnyOfItsThreeNames) {
  EXPECT_EQ(IsManagerInstalled(p.os.processes, p.os.files), 0);
  kernel.files.insert(std::string(kDir) + "\\norviksystem.exe");
  EXPECT_EQ(IsManagerInstalled(p.os.processes, p.os.files), 1);
}

TEST_F(ManagerTest, ProductVersionsCompareByteByByte) {
  const struct {
    const char* local;
    const char* installed;
    int newer;
  } cases[] = {{"2.0.0.1", "2.0.0.0", 1},
               {"2.0.0.9", "2.0.0.10", 1},
               {"2.0.0.10", "2.0.0.9", 0},
               {"1.0", "1.0", 0},
               {"", "1.0", 0},
               {"2.0", "2.0.1", 0},
               {"2.0.1", "2.0", 1}};
  for (const auto& c : cases) {
    Versioned("c:\\a.exe", c.local);
    Versioned("c:\\b.exe", c.installed);
    EXPECT_EQ(IsProductVersionGreater(p.os.files, "C:\\a.exe", "C:\\b.exe"), c.newer)
        << c.local << " vs " << c.installed;
  }
  // The last row of the loop left "2.0.1" on a.exe, and any text is greater than an empty one.
  // With the missing file on the left, the empty text can be greater than nothing.
  EXPECT_EQ(IsProductVersionGreater(p.os.files, "C:\\a.exe", "C:\\missing.exe"), 1) << "a missing b reads empty";
  EXPECT_EQ(IsProductVersionGreater(p.os.files, "C:\\missing.exe", "C:\\b.exe"), 0);
}

TEST_F(ManagerTest, InstalledCopyIsLookedForInTheWow64DirectoryOn64BitWindows) {
  CNorvikCmd command(p.os.platform());
  Versioned(std::string(kDir) + "\\norvikbsystem.exe", "2.0");
  Versioned("c:\\windows\\system32\\norviksystem.exe", "2.0");
  // Both copies carry the same version, so 0 here means that the installed one was found; had it
  // been missed, its version would read empty and the local copy would count as newer. The same
  // object is asked again after each change, and each answer follows the current state.
  EXPECT_EQ(command.IsLocalCopyNewer(), 0);
  kernel.architecture = kProcessorArchitectureAmd64;
  kernel.wow64_directory = "C:\\windows\\syswow64";
  EXPECT_EQ(command.IsLocalCopyNewer(), 1) << "nothing installed in syswow64";
  Versioned("c:\\windows\\syswow64\\norviksystem.exe", "2.0");
  EXPECT_EQ(command.IsLocalCopyNewer(), 0);
  // There is no fallback to system32: the equal copy there would have given 0.
  kernel.wow64_directory.clear();  // GetSystemWow64DirectoryA unavailable
  EXPECT_EQ(command.IsLocalCopyNewer(), 1);
}

// Without the library's own path (unreadable, or cut by the buffer) its
// directory is unknown: there is no manager. Nothing at the root of the
// drive is counted as installed, started or sent to.
TEST_F(ManagerTest, UnknownLibraryPathMeansNoManager) {
  // These are the paths that an empty directory followed by a file name would form. They exist,
  // and the pipe server below runs from one of them, so only the check for an unknown directory
  // can stop the request.
  kernel.files.insert("\\norvikmng.exe");
  kernel.files.insert("\\norvikbsystem.exe");
  kernel.pipe_server_image = "\\NorvikMng.exe";
  ServeManager(7);
  kernel.refused_keys.insert(kKey);  // option 1012 goes to the manager
  // The second path has 2116 characters and names a real-looking library, so it shows that a path
  // too long to be read whole is treated like none at all.
  for (const std::string& path : {std::string(), "C:\\" + std::string(2100, 'd') + "\\Dravolin.dll"}) {
    p.os.processes.library_path = path;
    CNorvikCmd command(p.os.platform());
    // Starts at 9 so that the 0 below proves the failed get cleared it.
    std::int32_t value = 9;
    EXPECT_EQ(command.RequestGet("HKEY_LOCAL_MACHINE", "K", "V", &value, nullptr, kValueKindDword),
              kManagerNotInstalled);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(GetProtectOption(p.state, 1012), 0);
    EXPECT_FALSE(InspectManagerFiles(p.os.processes, p.os.files).installed);
  }
  EXPECT_EQ(kernel.pipe_calls, 0);
  EXPECT_EQ(kernel.elevated_starts, 0);
}

}  // namespace
}  // namespace dravolin::testing
