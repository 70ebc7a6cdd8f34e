/*
 * Exercises the manager client against a simulated kernel: registry access, the search for
 * installed manager files, version comparison, the pipe exchange and the option that prefers the
 * registry to the pipe. A typical test arranges the kernel (files, version resources, refused
 * keys, a pipe handler), calls the code through the spawned process p, then reads the kernel's
 * counters and the request the handler copied. That arrangement must come first, since it decides
 * whether a request is dropped, answered at once, or followed by a launch and a second exchange.
 * VersionInfoTest reuses the fixture to check which translation is read.
 */
#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"
#include "manager/manager_command.h"
#include "manager/manager_presence.h"
#include "manager/options.h"
#include "manager/registry_store.h"
#include "manager/version_info.h"

namespace dravolin::testing {
namespace {

// The simulated registry files its keys in lower case under a short root name, so a key written as
// "Software\\Halvex\\Vantaline" must be looked up, refused or made read-only in this form.
constexpr char kKey[] = "HKLM\\software\\halvex\\vantaline";
constexpr char kDir[] = "c:\\program files\\dravolin";

std::vector<std::uint8_t> Bytes(const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end() + 1); }
// Lays out each word low byte first, whatever the host's byte order: 0x11223344 becomes 44 33 22
// 11.
std::vector<std::uint8_t> Words(std::initializer_list<std::uint32_t> words) {
  std::vector<std::uint8_t> out;
  for (std::uint32_t w : words)
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
  return out;
}

class ManagerTest : public SimTest {
 protected:
  Process& p = Spawn();
  // The kind selects which argument is stored: value for kValueKindDword, text for kValueKindText.
  // Callers pass nullptr or 0 for the other one.
  std::int32_t Store(const char* root, std::int32_t value, const char* text, std::int32_t kind) {
    return StoreValueInRegistry(p.os.registry, root, DRAVOLIN_PERSISTED_KEY, DRAVOLIN_PERSISTED_VALUE, value, text,
                                kind);
  }
  // A version resource with one translation and its ProductVersion.
  void Versioned(const std::string& path, const std::string& version, std::uint32_t translation = 0x04B00409) {
    char prefix[64];
    // The low half of the translation word is the language and the high half the code page, so
    // 0x04B00409 gives "\\StringFileInfo\\040904B0\\". The halves swap places between the number
    // and the key.
    std::snprintf(prefix, sizeof prefix, "\\StringFileInfo\\%04X%04X\\", translation & 0xFFFF, translation >> 16);
    kernel.files.insert(path);
    // Replaces the whole record, so a second call for the same path leaves nothing of the earlier
    // version behind. Paths must be given in lower case, the form in which the kernel looks them
    // up.
    kernel.version_resources[path] = {{"\\VarFileInfo\\Translation", Words({translation})},
                                      {std::string(prefix) + "ProductVersion", Bytes(version)}};
  }
  // Adds the file without a version resource. With no local copy to compare either, requests in
  // these tests begin with an exchange, not a launch.
  void InstallManager() { kernel.files.insert(std::string(kDir) + "\\norvikmng.exe"); }
  // A manager that answers gets with `value` and counts what it saw.
  void ServeManager(std::int32_t value, std::int32_t status = 0) {
    kernel.pipes[DRAVOLIN_MANAGER_PIPE_NAME] = [this, value, status](const void* in, std::uint32_t size, void* out,
                                                                     std::uint32_t) {
      std::memcpy(&last_request, in, sizeof last_request);
      EXPECT_EQ(size, sizeof(ManagerRequest));
      // The reply starts as a copy of the request, so apart from Status and IntValue it carries
      // back exactly what the client sent.
      ManagerRequest reply = last_request;
      reply.Status = status;
      reply.IntValue = value;
      std::memcpy(out, &reply, sizeof reply);
      return true;
    };
  }
  // Holds the latest request only; each exchange overwrites it. Zeroed at first, so a test that
  // reads it must have caused an exchange.
  ManagerRequest last_request{};
};

TEST_F(ManagerTest, RegistryStoreCreatesTheKeyAndReadsBack) {
  EXPECT_EQ(Store("HKEY_LOCAL_MACHINE", 77, nullptr, kValueKindDword), kRegistryDone);
  EXPECT_EQ(kernel.registry[kKey]["qdependexcute"], Words({77}));
  std::int32_t value = 0;
  // Reads through the same root, key and value constants that the option code persists with.
  EXPECT_EQ(LoadValueFromRegistry(p.os.registry, DRAVOLIN_PERSISTED_ROOT, DRAVOLIN_PERSISTED_KEY,
                                  DRAVOLIN_PERSISTED_VALUE, &value, nullptr, kValueKindDword),
            kRegistryDone);
  EXPECT_EQ(value, 77);
  // A missing value in an existing key is no error: the result is still kRegistryDone and the
  // output becomes -1. The variable held 77 before the call, so the -1 was really written.
  EXPECT_EQ(LoadValueFromRegistry(p.os.registry, DRAVOLIN_PERSISTED_ROOT, DRAVOLIN_PERSISTED_KEY, "Missing", &value,
                                  nullptr, kValueKindDword),
            kRegistryDone);
  EXPECT_EQ(value, -1);
}

TEST_F(ManagerTest, RegistryStoreResultCodes) {
  // Root names are matched with regard to case, unlike key paths. An unknown root gives the same
  // result as a key that cannot be opened.
  EXPECT_EQ(Store("hkey_local_machine", 1, nullptr, kValueKindDword), kKeyUnavailable);
  EXPECT_EQ(Store("HKEY_LOCAL_MACHINE", 1, nullptr, 102), kUnknownValueKind);
  // Passed to two failing loads, one with an unknown kind and one with a refused key. Both must
  // leave it at 5, so a caller cannot take the output for a value without looking at the result.
  std::int32_t untouched = 5;
  EXPECT_EQ(LoadValueFromRegistry(p.os.registry, "HKEY_LOCAL_MACHINE", "K", "V", &untouched, nullptr, 102),
            kUnknownValueKind);
  kernel.refused_keys.insert(kKey);
  EXPECT_EQ(Store("HKEY_LOCAL_MACHINE", 1, nullptr, kValueKindDword), kKeyUnavailable);
  EXPECT_EQ(LoadValueFromRegistry(p.os.registry, DRAVOLIN_PERSISTED_ROOT, DRAVOLIN_PERSISTED_KEY,
                                  DRAVOLIN_PERSISTED_VALUE, &untouched, nullptr, kValueKindDword),
            kKeyUnavailable);
  EXPECT_EQ(untouched, 5);
  // The refusal has to go before the last case, or the store would stop at opening the key. The
  // key now exists and opens but rejects writes, which yields kValueNotWritten instead of
  // kKeyUnavailable.
  kernel.refused_keys.clear();
  kernel.registry_keys.insert(kKey);
  kernel.readonly_keys.insert(kKey);
  EXPECT_EQ(Store("HKEY_LOCAL_MACHINE", 1, nullptr, kValueKindDword), kValueNotWritten);
}

TEST_F(ManagerTest, TextValuesAreAlways256Bytes) {
  ASSERT_EQ(Store("HKEY_CURRENT_USER", 0, "abc", kValueKindText), kRegistryDone);
  const auto& stored = kernel.registry["HKCU\\software\\halvex\\vantaline"]["qdependexcute"];
  ASSERT_EQ(stored.size(), 256u);
  EXPECT_EQ(std::memcmp(stored.data(), "abc\0\0", 5), 0);
  // 300 characters are cut to 255, which leaves the last of the 256 bytes for the terminating
  // zero.
  ASSERT_EQ(Store("HKEY_CURRENT_USER", 0, std::string(300, 't').c_str(), kValueKindText), kRegistryDone);
  // The load takes no length for the text, so the buffer must have room for the full 256 bytes of
  // a stored value.
  char text[256];
  LoadValueFromRegistry(p.os.registry, "HKEY_CURRENT_USER", DRAVOLIN_PERSISTED_KEY, DRAVOLIN_PERSISTED_VALUE, nullptr,
                        text, kValueKindText);
  EXPECT_EQ(std::string(text), std::string(255, 't'));
}

// The path is cut at its last backslash. With no backslash, or with the only one at the very
// start, there is nothing to cut and the whole path comes back: "\\Lib.dll" stays "\\Lib.dll" and
// does not become empty.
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

// One of the names is enough. This test uses norviksystem.exe, while InstallManager relies on
// norvikmng.exe.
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
  EXPECT_EQ(IsProductVersionGreater(p.os.files, "C:\\a.exe", "C:\\missing.exe"), 1) << "a missing b reads empty";
  // The missing file now stands on the left, and an empty text is greater than nothing.
  EXPECT_EQ(IsProductVersionGreater(p.os.files, "C:\\missing.exe", "C:\\b.exe"), 0);
}

// The copy beside the library, norvikbsystem.exe, is compared with norviksystem.exe in the system
// directory. Both stay at 2.0 throughout, so a result of 1 means that no installed version was
// found in the directory searched.
TEST_F(ManagerTest, InstalledCopyIsLookedForInTheWow64DirectoryOn64BitWindows) {
  CNorvikCmd command(p.os.platform());
  Versioned(std::string(kDir) + "\\norvikbsystem.exe", "2.0");
  Versioned("c:\\windows\\system32\\norviksystem.exe", "2.0");
  EXPECT_EQ(command.IsLocalCopyNewer(), 0);
  // From here on the copy in system32 no longer counts, although it is still there.
  kernel.architecture = kProcessorArchitectureAmd64;
  kernel.wow64_directory = "C:\\windows\\syswow64";
  EXPECT_EQ(command.IsLocalCopyNewer(), 1) << "nothing installed in syswow64";
  Versioned("c:\\windows\\syswow64\\norviksystem.exe", "2.0");
  EXPECT_EQ(command.IsLocalCopyNewer(), 0);
  kernel.wow64_directory.clear();  // GetSystemWow64DirectoryA unavailable
  // Without a WOW64 directory the search does not fall back to system32: the equal copy there
  // would have given 0.
  EXPECT_EQ(command.IsLocalCopyNewer(), 1);
}

// With no manager file, both requests end before the pipe is touched. The get still overwrites its
// output, here 9 with 0, so a caller that ignores the result reads zero and not its own old value.
TEST_F(ManagerTest, NotInstalledSendsNothingAndGetYieldsZero) {
  CNorvikCmd command(p.os.platform());
  EXPECT_EQ(command.RequestSet("HKEY_LOCAL_MACHINE", "K", "V", 5, nullptr, kValueKindDword), kManagerNotInstalled);
  std::int32_t value = 9;
  EXPECT_EQ(command.RequestGet("HKEY_LOCAL_MACHINE", "K", "V", &value, nullptr, kValueKindDword), kManagerNotInstalled);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(kernel.pipe_calls, 0);
}

TEST_F(ManagerTest, AnsweringManagerGivesItsValue) {
  InstallManager();
  ServeManager(7);
  CNorvikCmd command(p.os.platform());
  std::int32_t value = 0;
  EXPECT_EQ(command.RequestGet("HKEY_LOCAL_MACHINE", "K", "V", &value, nullptr, kValueKindDword), 0);
  EXPECT_EQ(value, 7);
  EXPECT_EQ(kernel.pipe_calls, 1);
  EXPECT_EQ(kernel.elevated_starts, 0);
  // Becomes 1 when the exchange succeeds; NewerLocalCopyLaunchesBeforeTheOnlyExchange ends with a
  // failed exchange and finds 0.
  EXPECT_EQ(command.version_checked(), 1);
}

// The image path of the process that serves the pipe must match in both directory and file name.
// The first rejected path has the right name in the wrong directory, the second the right
// directory with another name. The served 666 would show up in value if a reply were used.
TEST_F(ManagerTest, ServerThatIsNotTheManagerGetsNothing) {
  InstallManager();
  ServeManager(666);
  for (const char* impostor : {"C:\\Users\\Public\\NorvikMng.exe", "C:\\Program Files\\Dravolin\\other.exe"}) {
    kernel.pipe_server_image = impostor;
    // A new command for each image, so that state such as version_checked does not carry over from
    // the round before.
    CNorvikCmd command(p.os.platform());
    std::int32_t value = 1;
    EXPECT_EQ(command.RequestGet("HKEY_LOCAL_MACHINE", "K", "V", &value, nullptr, kValueKindDword), kNoAnswer);
    EXPECT_EQ(value, 0) << impostor;
  }
  // Accepted images may lie in the library's directory or in the system directory, and case is
  // ignored in both parts.
  for (const char* manager :
       {"c:\\program files\\dravolin\\NORVIKSYSTEM.EXE", "C:\\windows\\system32\\NorvikSystem.exe"}) {
    kernel.pipe_server_image = manager;
    CNorvikCmd command(p.os.platform());
    std::int32_t value = 1;
    EXPECT_EQ(command.RequestGet("HKEY_LOCAL_MACHINE", "K", "V", &value, nullptr, kValueKindDword), 0) << manager;
    EXPECT_EQ(value, 666);
  }
}

// With no handler on the pipe the first exchange fails, which leads to one elevated start with the
// parameter "0" and one more exchange. When that fails too the request gives up, so a manager that
// never opens its pipe cannot cause a loop.
TEST_F(ManagerTest, MissingPipeMeansOneLaunchAndTwoExchanges) {
  InstallManager();
  kernel.on_elevated_start = [](const std::string&, const std::string& params) {
    EXPECT_EQ(params, "0");
    return true;  // starts, but creates no pipe
  };
  CNorvikCmd command(p.os.platform());
  EXPECT_EQ(command.RequestSet("HKEY_LOCAL_MACHINE", "K", "V", 5, nullptr, kValueKindDword), kNoAnswer);
  EXPECT_EQ(kernel.pipe_calls, 2);
  EXPECT_EQ(kernel.elevated_starts, 1);
}

// The result of the start is not used to skip the retry: two exchanges are made even when it
// returns false. The get then clears its output from 3 to 0.
TEST_F(ManagerTest, DeclinedElevationStillMakesTheSecondExchange) {
  InstallManager();
  kernel.on_elevated_start = [](const std::string&, const std::string&) { return false; };
  CNorvikCmd command(p.os.platform());
  std::int32_t value = 3;
  EXPECT_EQ(command.RequestGet("HKEY_LOCAL_MACHINE", "K", "V", &value, nullptr, kValueKindDword), kNoAnswer);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(kernel.pipe_calls, 2);
}

TEST_F(ManagerTest, NewerLocalCopyLaunchesBeforeTheOnlyExchange) {
  InstallManager();
  Versioned(std::string(kDir) + "\\norvikbsystem.exe", "2.0.0.1");
  Versioned("c:\\windows\\system32\\norviksystem.exe", "2.0.0.0");
  // Starts at -1 to tell a launch that never happened from one that came before any exchange,
  // which records 0.
  int pipe_calls_at_launch = -1;
  kernel.on_elevated_start = [&](const std::string&, const std::string&) {
    pipe_calls_at_launch = kernel.pipe_calls;
    return true;
  };
  CNorvikCmd command(p.os.platform());
  EXPECT_EQ(command.RequestSet("HKEY_LOCAL_MACHINE", "K", "V", 5, nullptr, kValueKindDword), kNoAnswer);
  EXPECT_EQ(pipe_calls_at_launch, 0);
  EXPECT_EQ(kernel.pipe_calls, 1) << "a failed exchange is not repeated";
  // The failed exchange leaves the check unmarked.
  EXPECT_EQ(command.version_checked(), 0);
}

TEST_F(ManagerTest, OptionRequestIsLaidOutByteForByte) {
  InstallManager();
  ServeManager(0);
  // Without this refusal the option would be written to the registry and no request would be sent.
  kernel.refused_keys.insert(kKey);
  SetProtectOption(p.state, 1012, 0x11223344);
  const auto* b = reinterpret_cast<const std::uint8_t*>(&last_request);
  // Zero-filled, so the comparison also demands zeros behind each text and in the unused stretch
  // before the last word.
  std::vector<std::uint8_t> expected(1824, 0);
  auto put = [&](std::size_t at, const std::vector<std::uint8_t>& bytes) {
    std::copy(bytes.begin(), bytes.end(), expected.begin() + static_cast<long>(at));
  };
  put(0, Words({2009, 0, 100, 0x11223344, 50}));
  // The three texts start 260 bytes apart: 20, 280 and 540. Moving or resizing a field of
  // ManagerRequest shifts these offsets and breaks the comparison.
  put(20, Bytes("HKEY_LOCAL_MACHINE"));
  put(280, Bytes("Software\\Halvex\\Vantaline"));
  put(540, Bytes("QDependExcute"));
  put(1820, Words({2017}));
  EXPECT_EQ(std::vector<std::uint8_t>(b, b + 1824), expected);
  GetProtectOption(p.state, 1012);
  EXPECT_EQ(last_request.Command, 2010);
  // A get sends 0 in the field that carried 0x11223344 in the set.
  EXPECT_EQ(last_request.IntValue, 0);
}

TEST_F(ManagerTest, PersistedOptionUsesTheRegistryWhenItCan) {
  InstallManager();
  // The manager would answer 99, so a pipe request made by mistake would show in the values as
  // well as in pipe_calls.
  ServeManager(99);
  EXPECT_EQ(GetProtectOption(p.state, 1012), -1) << "key created, value missing";
  EXPECT_TRUE(kernel.registry_keys.count(kKey));
  SetProtectOption(p.state, 1012, 41);
  EXPECT_EQ(GetProtectOption(p.state, 1012), 41);
  EXPECT_EQ(kernel.pipe_calls, 0);
  // Snapshot of the shared section. Setting the option to 42 must leave each byte as it was,
  // because this option is kept in the registry and not in a slot.
  const std::string before(reinterpret_cast<char*>(p.state.Attach<MainSegment>()), sizeof(MainSegment));
  SetProtectOption(p.state, 1012, 42);
  EXPECT_EQ(before, std::string(reinterpret_cast<char*>(p.state.Attach<MainSegment>()), sizeof(MainSegment)));
}

TEST_F(ManagerTest, RefusedKeyGoesToTheManager) {
  InstallManager();
  ServeManager(99);
  kernel.refused_keys.insert(kKey);
  EXPECT_EQ(GetProtectOption(p.state, 1012), 99);
  SetProtectOption(p.state, 1012, 5);
  // One exchange for the get and one for the set.
  EXPECT_EQ(kernel.pipe_calls, 2);
  EXPECT_EQ(last_request.IntValue, 5);
}

TEST_F(ManagerTest, UnwritableValueGoesToTheManager) {
  InstallManager();
  ServeManager(0);
  // The key opens but rejects the write, so the set gets past the first registry step and still
  // has to turn to the manager.
  kernel.registry_keys.insert(kKey);
  kernel.readonly_keys.insert(kKey);
  SetProtectOption(p.state, 1012, 6);
  EXPECT_EQ(kernel.pipe_calls, 1);
  EXPECT_EQ(last_request.Command, 2009);
}

class VersionInfoTest : public ManagerTest {
 protected:
  // Builds a resource with the given table, loads it under the given user language and returns the
  // eight digits of the translation that was chosen.
  std::string Chosen(std::uint16_t user, std::initializer_list<std::uint32_t> table) {
    kernel.user_lang = user;
    auto& r = kernel.version_resources["c:\\v.exe"];
    // Each call reuses the same path, so strings of the previous table must go first.
    r.clear();
    r["\\VarFileInfo\\Translation"] = Words(table);
    for (std::uint32_t t : table) {
      char key[64];
      std::snprintf(key, sizeof key, "\\StringFileInfo\\%04X%04X\\ProductVersion", t & 0xFFFF, t >> 16);
      // "\\StringFileInfo\\" is 16 characters long, so the text begins with the digits, as in
      // "040904B0\\ProductVersion", and the first 8 characters identify the entry.
      r[key] = Bytes(key + 16);  // the version text names its own translation
    }
    CFileVersionInfo info(p.os.files);
    EXPECT_EQ(info.LoadFromFile("C:\\v.exe"), true);
    return info.GetProductVersion().substr(0, 8);
  }
};

// Language 0x0807 shares its low ten bits, the primary language, with 0x0407 and so prefers that
// entry to the English one listed earlier. In the other multi-entry cases the wanted entry comes
// second, except the last, where nothing fits and position decides.
TEST_F(VersionInfoTest, TranslationOrderOfChoice) {
  EXPECT_EQ(Chosen(0x0407, {0x04B00409}), "040904B0") << "English of any region";
  EXPECT_EQ(Chosen(0x0807, {0x04B00409, 0x04E40407}), "040704E4") << "same primary language";
  EXPECT_EQ(Chosen(0x0409, {0x04B00412, 0x04B00000}), "000004B0") << "neutral before the first";
  EXPECT_EQ(Chosen(0x0407, {0x04B00412, 0x04B00407}), "040704B0") << "exact language";
  EXPECT_EQ(Chosen(0x0411, {0x04B00412, 0x04B00419}), "041204B0") << "the first entry";
}

TEST_F(VersionInfoTest, MissingPartsLeaveFieldsEmpty) {
  // One object serves all three loads, so the test also shows that a later load drops the strings
  // of an earlier one: "Halvex" is gone at the end.
  CFileVersionInfo info(p.os.files);
  EXPECT_EQ(info.LoadFromFile("C:\\none.exe"), false);
  EXPECT_EQ(info.GetProductVersion(), "");
  kernel.version_resources["c:\\short.exe"] = {{"\\", std::vector<std::uint8_t>(40, 1)},
                                               {"\\VarFileInfo\\Translation", Words({0x04B00409})},
                                               {"\\StringFileInfo\\040904B0\\CompanyName", Bytes("Halvex")}};
  EXPECT_EQ(info.LoadFromFile("C:\\short.exe"), true);
  for (std::uint8_t b : info.FixedInfo()) ASSERT_EQ(b, 0) << "a fixed record that is not 52 bytes is ignored";
  EXPECT_EQ(info.Get(VersionString::kCompanyName), "Halvex");
  EXPECT_EQ(info.Get(VersionString::kProductVersion), "");
  // No translation table here: the load still succeeds and takes the 52-byte fixed record, but the
  // strings stay empty.
  kernel.version_resources["c:\\notable.exe"] = {{"\\", std::vector<std::uint8_t>(52, 2)}};
  EXPECT_EQ(info.LoadFromFile("C:\\notable.exe"), true);
  EXPECT_EQ(info.FixedInfo()[51], 2);
  EXPECT_EQ(info.Get(VersionString::kCompanyName), "");
}

// Without the library's own path (unreadable, or cut by the buffer) its
// directory is unknown: there is no manager. Nothing at the root of the
// drive is counted as installed, started or sent to.
TEST_F(ManagerTest, UnknownLibraryPathMeansNoManager) {
  // An empty directory joined with "\\norvikmng.exe" would name exactly these root files, and the
  // server image below would match as well. They are bait: any use of the empty directory would
  // make the test fail.
  kernel.files.insert("\\norvikmng.exe");
  kernel.files.insert("\\norvikbsystem.exe");
  kernel.pipe_server_image = "\\NorvikMng.exe";
  ServeManager(7);
  kernel.refused_keys.insert(kKey);  // option 1012 goes to the manager
  // The first path is empty, as when it cannot be read; the second is over 2100 characters long,
  // so it gets cut.
  for (const std::string& path : {std::string(), "C:\\" + std::string(2100, 'd') + "\\Dravolin.dll"}) {
    p.os.processes.library_path = path;
    CNorvikCmd command(p.os.platform());
    std::int32_t value = 9;
    EXPECT_EQ(command.RequestGet("HKEY_LOCAL_MACHINE", "K", "V", &value, nullptr, kValueKindDword),
              kManagerNotInstalled);
    EXPECT_EQ(value, 0);
    // 0 because neither registry nor manager supplied a value; a readable key with a missing value
    // would give -1.
    EXPECT_EQ(GetProtectOption(p.state, 1012), 0);
    EXPECT_FALSE(InspectManagerFiles(p.os.processes, p.os.files).installed);
  }
  EXPECT_EQ(kernel.pipe_calls, 0);
  EXPECT_EQ(kernel.elevated_starts, 0);
}

// A reply longer than the message fails the exchange (as the pipe reports
// it), though its first bytes arrived: a get takes nothing from it.
TEST_F(ManagerTest, OverLongReplySuppliesNoValue) {
  InstallManager();
  // The buffer ends up with a plausible reply, status 0 and value 7, and yet the exchange reports
  // failure. The client must go by the return value and not by the bytes it finds.
  kernel.pipes[DRAVOLIN_MANAGER_PIPE_NAME] = [](const void* in, std::uint32_t, void* out, std::uint32_t size) {
    ManagerRequest reply;
    std::memcpy(&reply, in, sizeof reply);
    reply.Status = 0;
    reply.IntValue = 7;
    std::memcpy(out, &reply, size);  // the buffer's worth of a longer message
    return false;
  };
  kernel.on_elevated_start = [](const std::string&, const std::string&) { return true; };
  CNorvikCmd command(p.os.platform());
  std::int32_t value = 3;
  EXPECT_EQ(command.RequestGet("HKEY_LOCAL_MACHINE", "K", "V", &value, nullptr, kValueKindDword), kNoAnswer);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(kernel.pipe_calls, 2) << "repeated once, after a start";
  kernel.refused_keys.insert(kKey);
  // The option takes the same path through the manager and also ends with 0, not 7.
  EXPECT_EQ(GetProtectOption(p.state, 1012), 0);
}

}  // namespace
}  // namespace dravolin::testing
