// Option 1012 end to end: the real registry, the real pipe, the reference
// manager, version resources and the elevated start.
#include <cstring>
#include <random>
#include <vector>

#include "manager_harness.h"
#include "platform/win32/win32_handles.h"

namespace wine_test {
namespace {

using SetFn = void(int32_t, int32_t);
using GetFn = int32_t(int32_t);

// Reads the registry directly, without the library or the manager. It gives -99 when the key
// cannot be opened and -98 when the key is there but the value is not, since a failed query leaves
// the preset number in place. Tests rely on the difference to tell whether a request created the
// key or also wrote the value.
int32_t ReadPersistedValue() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kMachineKey, 0, KEY_READ | kPersistedView, &key) != ERROR_SUCCESS) return -99;
  int32_t value = -98;
  DWORD size = sizeof value;
  RegQueryValueExA(key, DRAVOLIN_PERSISTED_VALUE, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return value;
}

TEST(Options, PlainSwitchAndResetAcrossProcesses) {
  Dravolin dll;
  DRV(dll, Q_SetProtect, SetFn);
  DRV(dll, Q_GetProtect, GetFn);
  Q_SetProtect(1008, 8);
  Q_SetProtect(1011, 1);
  // The order of the commands is the test: the child writes 70 to 1008 while 1011 is 1, then
  // clears 1011, and must still read the parent's 8.
  Child child("option-get 1011 1 option-set 1008 70 option-set 1011 0 option-get 1008 8 option-set 1020 20");
  ASSERT_EQ(child.Wait(), 0);
  EXPECT_EQ(Q_GetProtect(1020), 20);
  // Writing 0 to 1003 must also clear the 20 that the child stored under 1020, and the next lines
  // check this both through the getter and in the shared segment itself.
  Q_SetProtect(1003, 0);
  EXPECT_EQ(Q_GetProtect(1020), 0);
  EXPECT_EQ(dll.Get<MainSegment*()>("Q_GetShareData")()->DefaultProtect, 0);
}

TEST(Manager, WritableRegistryIsUsedDirectlyAndTheKeyCreatedWhenMissing) {
  DeletePersistedKey();
  ManagerCounters counters;
  Sandbox box("writable", Sandbox::With::kManager);
  // Declared after the sandbox and the counters, so it is destroyed first: the manager is stopped
  // before its executable is deleted and before the counters are unmapped.
  ServingManager manager(box);
  const int served = counters->served;
  // With the key deleted, the first get gives -1 for a value not yet stored; the set then has to
  // create the key before the second get can read 41.
  EXPECT_EQ(box.RunChild("option-get 1012 -1 option-set 1012 41 option-get 1012 41"), 0);
  EXPECT_EQ(ReadPersistedValue(), 41);
  EXPECT_EQ(counters->served, served) << "no manager request";
  DeletePersistedKey();
}

TEST(Manager, WithoutTheManagerBesideTheLibraryNothingIsSent) {
  ManagerCounters counters;
  RefusedMachineKey refused;
  Sandbox with_manager("running", Sandbox::With::kManager);
  ServingManager manager(with_manager);  // would count anything sent
  Sandbox bare("bare");
  const int served = counters->served;
  // The set is lost and the get gives 0, not the -1 of a reachable key without a value, so the
  // result tells a refused key from an empty one.
  EXPECT_EQ(bare.RunChild("option-set 1012 5 option-get 1012 0"), 0);
  EXPECT_EQ(counters->served, served);
}

TEST(Manager, RefusedKeyGoesToTheManagerWithTheExactRequest) {
  ManagerCounters counters;
  RefusedMachineKey refused;
  Sandbox box("request", Sandbox::With::kManager);
  ServingManager manager(box);
  const int served = counters->served;
  // The manager has the same rights here, so it meets the same refusal and
  // answers 1005 with IntValue 0.
  ASSERT_EQ(box.RunChild("option-set 1012 287454020 option-get 1012 0"), 0);
  // One exchange for the set and one for the get; a request that the registry then refuses still
  // counts as served.
  EXPECT_EQ(counters->served, served + 2);

  // The buffer starts as zeros, which also supply the terminators of the texts copied below. The
  // three texts start 260 bytes apart, at 20, 280 and 540. Since each byte not filled in must be
  // zero, nothing of the value sent by the set before (0x11223344) may remain in the get.
  std::vector<uint8_t> expected(1824, 0);
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&expected[at], &v, 4); };
  put32(0, 2010);
  put32(8, 100);
  put32(16, 50);
  std::memcpy(&expected[20], "HKEY_LOCAL_MACHINE", 18);
  std::memcpy(&expected[280], "Software\\Halvex\\Vantaline", 25);
  std::memcpy(&expected[540], "QDependExcute", 13);
  put32(1820, 2017);
  // The counters keep just the latest request, so this sees the get and not the set.
  const auto* last = reinterpret_cast<const uint8_t*>(&counters->last_request);
  EXPECT_EQ(std::vector<uint8_t>(last, last + 1824), expected) << "the get request";
}

// One row of the version table. The name also becomes part of the sandbox's directory name, so it
// must be valid in a path.
struct VersionCase {
  const char* name;
  const char* local;      // fixture copied as NorvikBSystem.exe beside the library, or null
  const char* installed;  // fixture copied as NorvikSystem.exe into the system directory
  int launches;           // 1 when the local copy counts as newer
};

// The local copy's version text against the installed one's; a newer local
// copy starts the manager before the first exchange, even while it runs.
void ExpectLaunches(const VersionCase& c) {
  ManagerCounters counters;
  RefusedMachineKey refused;
  Sandbox box(c.name, Sandbox::With::kManager);
  if (c.local) box.Add(c.local, DRAVOLIN_MANAGER_LOCAL_COPY);
  InstalledCopy installed(c.installed);
  ServingManager manager(box);
  // Read after the manager's own start, so that the difference below holds only what the child's
  // call causes.
  const int launches = counters->launches;
  const int served = counters->served;
  ASSERT_EQ(box.RunChild("option-get 1012 0"), 0) << c.name;
  EXPECT_EQ(counters->launches - launches, c.launches) << c.name;
  EXPECT_EQ(counters->served - served, 1) << c.name << ": one exchange, answered";
}

TEST(Manager, VersionCheckDecidesTheLaunch) {
  // Only a strictly newer local copy launches: 2001 against 2000 does, while an equal or older
  // version, a missing file, or one without a version resource or a translation does not.
  const VersionCase cases[] = {
      {"newer", "fixture_version_2001.exe", "fixture_version_2000.exe", 1},
      {"equal", "fixture_version_2000.exe", "fixture_version_2000.exe", 0},
      {"older", "fixture_version_2000.exe", "fixture_version_2001.exe", 0},
      {"no-local", nullptr, "fixture_version_2000.exe", 0},
      {"no-resource", "fixture_no_version.exe", "fixture_version_2000.exe", 0},
      {"no-translation", "fixture_no_translation.exe", "fixture_version_2000.exe", 0},
      // Its fixed record is not 52 bytes; its strings are read all the same.
      {"odd-fixed", "fixture_odd_fixed_record.exe", "fixture_version_5.exe", 1},
  };
  for (const VersionCase& c : cases) ExpectLaunches(c);
}

TEST(Manager, PipeServedByAnotherProgramGetsNoRequest) {
  ManagerCounters counters;
  RefusedMachineKey refused;
  // The same program, but not this library's manager.
  Sandbox elsewhere("impostor", Sandbox::With::kManager);
  // This manager serves the same pipe name from another directory. Both sandboxes hold copies of
  // the same executable, so its content cannot tell the two apart.
  ServingManager impostor(elsewhere);
  Sandbox box("victim", Sandbox::With::kManager);
  const int served = counters->served;
  EXPECT_EQ(box.RunChild("option-set 1012 9 option-get 1012 0"), 0);
  EXPECT_EQ(counters->served, served) << "the library talked to a server it does not know";
}

TEST(Manager, MissingPipeAndALaunchThatCreatesNoneGiveZero) {
  // A manager left serving would answer the child and hide the failed launch, so any such manager
  // is stopped first and the missing pipe is asserted below.
  StopManager();
  RefusedMachineKey refused;
  Sandbox box("dud");
  box.Add("fixture_no_version.exe", DRAVOLIN_MANAGER_EXE);  // starts, serves nothing
  ASSERT_FALSE(PipePresent());
  // RunChild gives -1 after 60 seconds, so a 0 here also shows that the library stops waiting for
  // a pipe that never appears.
  EXPECT_EQ(box.RunChild("option-set 1012 3 option-get 1012 0"), 0);
}

// The translation whose strings are read follows the user's language:
// english_then_german says 1.0 in 0x0409 and 9.0 in 0x0407; korean_then_swiss
// says 1.0 in 0x0412 and 9.0 in 0x0807. Installed: 5.0.
void ExpectLanguageChoice(const char* language, int german_launches, int swiss_launches) {
  // Checks that the child really runs in the expected language; otherwise the launch counts below
  // would be judged against the wrong one.
  Sandbox probe("lang");
  ASSERT_EQ(probe.RunChild(std::string("lang ") + language), 0) << "LC_ALL did not reach the child";
  // For a 0407 user the German strings say 9.0, above the installed 5.0, so one launch is
  // expected. For 0409 the English strings say 1.0, and none is.
  ExpectLaunches({"german", "fixture_english_then_german.exe", "fixture_version_5.exe", german_launches});
  // The file has no 0x0407 strings, but 0x0807 shares the primary language 0x07, so a 0407 user
  // gets 9.0 and a launch. For 0409 neither translation fits and no launch is expected, which
  // agrees with the 1.0 of the first translation.
  ExpectLaunches({"swiss", "fixture_korean_then_swiss.exe", "fixture_version_5.exe", swiss_launches});
}

TEST(LocaleGerman, VersionStringsOfTheUsersLanguage) { ExpectLanguageChoice("0407", 1, 1); }
TEST(LocaleWestern, VersionStringsOfTheUsersLanguage) { ExpectLanguageChoice("0409", 0, 0); }

// ---- The reference manager on its own pipe ----

ManagerRequest ValidRequest(int32_t command, int32_t value) {
  // Zeroing the whole structure ends each text and leaves the unused fields empty. The result is
  // the well-formed request that the tests below spoil one field at a time.
  ManagerRequest r{};
  r.Command = command;
  r.ValueKind = 100;
  r.IntValue = value;
  r.Status = 50;
  std::strcpy(r.RootName, DRAVOLIN_PERSISTED_ROOT);
  std::strcpy(r.KeyPath, kMachineKey);
  std::strcpy(r.ValueName, DRAVOLIN_PERSISTED_VALUE);
  r.Trailer = 2017;
  return r;
}

bool Exchange(const void* request, DWORD size, ManagerRequest* reply) {
  // True means only that a reply of full size came back; a refusal is also a reply, so callers
  // must look at Status. The call connects, writes, reads and closes in one step, and its 5000 ms
  // limit the wait for a free pipe instance.
  DWORD read = 0;
  return CallNamedPipeA(DRAVOLIN_MANAGER_PIPE_NAME, const_cast<void*>(request), size, reply, sizeof *reply, &read,
                        5000) &&
         read == sizeof *reply;
}

TEST(ReferenceManager, CarriesOutTheServedValue) {
  DeletePersistedKey();
  Sandbox box("serve", Sandbox::With::kManager);
  ServingManager manager(box);
  ManagerRequest set = ValidRequest(2009, 42), reply{};
  ASSERT_TRUE(Exchange(&set, sizeof set, &reply));
  EXPECT_EQ(reply.Status, 0);
  EXPECT_EQ(ReadPersistedValue(), 42);
  // The get carries 0 as its value, so a 42 in the reply must have come from the registry and not
  // from an echoed request.
  ManagerRequest get = ValidRequest(2010, 0);
  ASSERT_TRUE(Exchange(&get, sizeof get, &reply));
  EXPECT_EQ(reply.Status, 0);
  EXPECT_EQ(reply.IntValue, 42);
  DeletePersistedKey();
}

TEST(ReferenceManager, RefusesEveryRequestOutsideItsValueAndKeepsServing) {
  DeletePersistedKey();
  ManagerCounters counters;
  Sandbox box("refuse", Sandbox::With::kManager);
  ServingManager manager(box);
  const int refused_before = counters->refused;

  // Status 3002 answers a well-formed request for something other than the served value, and 3001
  // one whose form is wrong: an unknown command, a missing trailer, an unterminated text or a bad
  // size. The lambdas capture nothing, so they convert to plain function pointers.
  struct Bad {
    const char* what;
    void (*change)(ManagerRequest&);
    int32_t status;
  } const bad[] = {
      {"other root", [](ManagerRequest& r) { std::strcpy(r.RootName, "HKEY_CURRENT_USER"); }, 3002},
      {"root in lower case", [](ManagerRequest& r) { std::strcpy(r.RootName, "hkey_local_machine"); }, 3002},
      {"Run key",
       [](ManagerRequest& r) { std::strcpy(r.KeyPath, "Software\\Microsoft\\Windows\\CurrentVersion\\Run"); }, 3002},
      {"subkey", [](ManagerRequest& r) { std::strcpy(r.KeyPath, "Software\\Halvex\\Vantaline\\Deeper"); }, 3002},
      {"other value", [](ManagerRequest& r) { std::strcpy(r.ValueName, "Debugger"); }, 3002},
      {"text kind", [](ManagerRequest& r) { r.ValueKind = 101; }, 3002},
      {"unknown kind", [](ManagerRequest& r) { r.ValueKind = 7; }, 3002},
      {"unknown command", [](ManagerRequest& r) { r.Command = 2011; }, 3001},
      {"no trailer", [](ManagerRequest& r) { r.Trailer = 0; }, 3001},
      {"unterminated key", [](ManagerRequest& r) { std::memset(r.KeyPath, 'k', sizeof r.KeyPath); }, 3001},
      {"unterminated text", [](ManagerRequest& r) { std::memset(r.TextValue, 't', sizeof r.TextValue); }, 3001},
  };
  for (const Bad& b : bad) {
    // Built anew for each row, so that one change at a time decides the status.
    ManagerRequest request = ValidRequest(2009, 13), reply{};
    b.change(request);
    ASSERT_TRUE(Exchange(&request, sizeof request, &reply)) << b.what;
    EXPECT_EQ(reply.Status, b.status) << b.what;
  }
  // Wrong sizes.
  ManagerRequest reply{};
  const ManagerRequest valid = ValidRequest(2009, 13);
  ASSERT_TRUE(Exchange(&valid, 100, &reply));
  EXPECT_EQ(reply.Status, 3001);
  // The message begins with a complete valid request, so its size alone must cause the refusal.
  std::vector<uint8_t> oversized(4000, 0);
  std::memcpy(oversized.data(), &valid, sizeof valid);
  ASSERT_TRUE(Exchange(oversized.data(), static_cast<DWORD>(oversized.size()), &reply));
  EXPECT_EQ(reply.Status, 3001);
  // A client that leaves in the middle of its request.
  for (int i = 0; i < 3; ++i) {
    HANDLE pipe =
        CreateFileA(DRAVOLIN_MANAGER_PIPE_NAME, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    CloseHandle(pipe);
  }
  // Must come before the get below, which creates the key; after it, this would read -98.
  EXPECT_EQ(ReadPersistedValue(), -99) << "nothing was written";
  // The 11 rows and the two wrong sizes make 13. The bound is a minimum because the three clients
  // that left may be counted as well.
  EXPECT_GE(counters->refused - refused_before, 13);

  ManagerRequest get = ValidRequest(2010, 0);
  ASSERT_TRUE(Exchange(&get, sizeof get, &reply)) << "still serving";
  EXPECT_EQ(reply.Status, 0);
  EXPECT_EQ(reply.IntValue, -1) << "the key exists now, the value does not";
  DeletePersistedKey();
}

// A client that opens the pipe and may write part of a message, then leaves.
void Abandon(const void* bytes, DWORD size) {
  const dravolin::win32::UniqueFile pipe(
      CreateFileA(DRAVOLIN_MANAGER_PIPE_NAME, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  // With no free instance the open fails at once, and the attempt is skipped without failing the
  // test.
  if (!pipe) return;
  DWORD mode = PIPE_READMODE_MESSAGE;
  SetNamedPipeHandleState(pipe.get(), &mode, nullptr, nullptr);
  DWORD written = 0;
  // Skipped for size 0, because a write of no bytes to a message pipe would still send an empty
  // message. The pipe closes on return, without waiting for a reply.
  if (size != 0) WriteFile(pipe.get(), bytes, size, &written, nullptr);
}

TEST(ReferenceManager, TenThousandMalformedRequestsAreRefusedAndAWellFormedOneStillServed) {
  DeletePersistedKey();
  ManagerCounters counters;
  Sandbox box("fuzz", Sandbox::With::kManager);
  ServingManager manager(box);
  const int refused_before = counters->refused;
  // The fixed seed gives the same sequence in each run, so a failure can be repeated.
  std::mt19937 random(1824);
  int sent = 0;
  int answered = 0;
  std::vector<uint8_t> bytes(4000);
  for (int i = 0; i < 10000; ++i) {
    const ManagerRequest valid = ValidRequest(i % 2 != 0 ? 2009 : 2010, i);
    // Restores a valid request at the front of the buffer, which an earlier round may have filled
    // with random bytes.
    std::memcpy(bytes.data(), &valid, sizeof valid);
    DWORD size = sizeof valid;
    // Each kind comes up 2000 times. The first three fall through to the call below, 6000 in all;
    // the last two go on to the next round, so they are not in "sent".
    switch (i % 5) {
      case 0:  // a wrong size
        // Gives 1 to 3999, within the 4000-byte buffer; the one valid size is moved up by one.
        size = 1 + random() % 3999;
        if (size == sizeof valid) ++size;
        break;
      case 1:  // random bytes
        for (auto& b : bytes) b = static_cast<uint8_t>(random());
        break;
      case 2:  // one field broken: the command, the trailer, or a text left unterminated
        if (random() % 3 == 0)
          reinterpret_cast<ManagerRequest*>(bytes.data())->Command = static_cast<int32_t>(random());
        else if (random() % 2 == 0)
          reinterpret_cast<ManagerRequest*>(bytes.data())->Trailer = 0;
        else
          std::memset(reinterpret_cast<ManagerRequest*>(bytes.data())->ValueName, 'v', 260);
        break;
      case 3:  // half a request, then gone
        Abandon(bytes.data(), sizeof valid / 2);
        continue;
      default:  // connected, then gone without a word
        Abandon(nullptr, 0);
        continue;
    }
    ManagerRequest reply{};
    DWORD read = 0;
    // Counted before the call, so a request that gets no reply shows up as a difference between
    // "sent" and "answered".
    ++sent;
    if (CallNamedPipeA(DRAVOLIN_MANAGER_PIPE_NAME, bytes.data(), size, &reply, sizeof reply, &read, 5000) &&
        read == sizeof reply && reply.Status == 3001)
      ++answered;
  }
  ManagerRequest reply{};
  const ManagerRequest get = ValidRequest(2010, 0);
  ASSERT_TRUE(Exchange(&get, sizeof get, &reply)) << "still serving";
  EXPECT_EQ(reply.Status, 0);
  // The sets carry their round number, which is never negative, so one that was carried out would
  // read as 0 or more.
  EXPECT_LE(ReadPersistedValue(), -98) << "no value was written (the get made the key)";
  const int refused = counters->refused - refused_before;
  std::printf("manager fuzz: 10000 malformed requests (%d complete, %d answered 3001), %d refusals counted\n", sent,
              answered, refused);
  EXPECT_EQ(answered, sent) << "every complete malformed request gets its refusal";
  EXPECT_GE(refused, sent);
  DeletePersistedKey();
}

// Clients that connect and say nothing hold an instance for about a second
// at most: a well-formed request is served meanwhile, and the library's
// request, even with every instance held, comes back within its bound.
TEST(ReferenceManager, SilentClientsDelayNoRequestForLong) {
  DeletePersistedKey();
  // With its key refused, the library has to go through the pipe, which is what is timed here. The
  // manager meets the same refusal, so the exchange below checks for a reply and not for its
  // status.
  RefusedMachineKey refused_key;
  Sandbox box("silent", Sandbox::With::kManager);
  ServingManager manager(box);
  // Keeps the silent connections open to the end of the test. Declared after the manager, it is
  // destroyed first, so they are closed before the manager is stopped.
  std::vector<dravolin::win32::UniqueFile> silent;
  for (int i = 0; i < 8; ++i)
    silent.emplace_back(
        CreateFileA(DRAVOLIN_MANAGER_PIPE_NAME, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  DWORD start = GetTickCount();
  ManagerRequest reply{};
  const ManagerRequest get = ValidRequest(2010, 0);
  ASSERT_TRUE(Exchange(&get, sizeof get, &reply));
  // The unsigned difference stays right even if the tick counter wraps between the two readings.
  const DWORD served_ms = GetTickCount() - start;
  EXPECT_LT(served_ms, 2000U) << "with 8 silent clients";
  // Now every instance is held, over and over, while the library asks.
  for (int i = 0; i < 24; ++i)
    silent.emplace_back(
        CreateFileA(DRAVOLIN_MANAGER_PIPE_NAME, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  start = GetTickCount();
  EXPECT_EQ(box.RunChild("option-get 1012 0"), 0);
  // Includes starting the child and its exit, so the library's own wait is shorter than this
  // figure.
  const DWORD library_ms = GetTickCount() - start;
  EXPECT_LT(library_ms, 12000U) << "the library's wait is bounded";
  std::printf("silent clients: a request served in %lu ms beside 8 of them; the library's 1012 call took %lu ms\n",
              static_cast<unsigned long>(served_ms), static_cast<unsigned long>(library_ms));
}

}  // namespace
}  // namespace wine_test
