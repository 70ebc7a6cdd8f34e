// The manager channel: presence, version check, launch and the pipe exchange.
#include <algorithm>

#include "manager_fixture.h"

namespace dravolin::testing {
namespace {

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
  // The check ran and asked for no launch: this object does not run it
  // again, so a copy that became newer since starts nothing.
  Versioned(std::string(kDir) + "\\norvikbsystem.exe", "9.0.0.0");
  Versioned("c:\\windows\\system32\\norviksystem.exe", "1.0.0.0");
  EXPECT_EQ(command.RequestGet("HKEY_LOCAL_MACHINE", "K", "V", &value, nullptr, kValueKindDword), 0);
  EXPECT_EQ(kernel.elevated_starts, 0) << "the version was checked once per object";
  CNorvikCmd fresh(p.os.platform());
  fresh.RequestGet("HKEY_LOCAL_MACHINE", "K", "V", &value, nullptr, kValueKindDword);
  EXPECT_EQ(kernel.elevated_starts, 1) << "a new object checks again";
}

TEST_F(ManagerTest, ServerThatIsNotTheManagerGetsNothing) {
  InstallManager();
  ServeManager(666);
  for (const char* impostor : {"C:\\Users\\Public\\NorvikMng.exe", "C:\\Program Files\\Dravolin\\other.exe"}) {
    kernel.pipe_server_image = impostor;
    CNorvikCmd command(p.os.platform());
    std::int32_t value = 1;
    EXPECT_EQ(command.RequestGet("HKEY_LOCAL_MACHINE", "K", "V", &value, nullptr, kValueKindDword), kNoAnswer);
    EXPECT_EQ(value, 0) << impostor;
  }
  for (const char* manager :
       {"c:\\program files\\dravolin\\NORVIKSYSTEM.EXE", "C:\\windows\\system32\\NorvikSystem.exe"}) {
    kernel.pipe_server_image = manager;
    CNorvikCmd command(p.os.platform());
    std::int32_t value = 1;
    EXPECT_EQ(command.RequestGet("HKEY_LOCAL_MACHINE", "K", "V", &value, nullptr, kValueKindDword), 0) << manager;
    EXPECT_EQ(value, 666);
  }
}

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
  int pipe_calls_at_launch = -1;
  kernel.on_elevated_start = [&](const std::string&, const std::string&) {
    pipe_calls_at_launch = kernel.pipe_calls;
    return true;
  };
  CNorvikCmd command(p.os.platform());
  EXPECT_EQ(command.RequestSet("HKEY_LOCAL_MACHINE", "K", "V", 5, nullptr, kValueKindDword), kNoAnswer);
  EXPECT_EQ(pipe_calls_at_launch, 0);
  EXPECT_EQ(kernel.pipe_calls, 1) << "a failed exchange is not repeated";
  // The check asked for a launch, so it stays to be run: the next request
  // through the same object checks and launches again.
  EXPECT_EQ(command.RequestSet("HKEY_LOCAL_MACHINE", "K", "V", 5, nullptr, kValueKindDword), kNoAnswer);
  EXPECT_EQ(kernel.elevated_starts, 2);
}

// A reply longer than the message fails the exchange (as the pipe reports
// it), though its first bytes arrived: a get takes nothing from it.
TEST_F(ManagerTest, OverLongReplySuppliesNoValue) {
  InstallManager();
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
  EXPECT_EQ(GetProtectOption(p.state, 1012), 0);
}

// Fills a stretch of the stack with a pattern, so that a reply buffer that
// is not initialised would show it.
[[gnu::noinline]] void SoilTheStack() {
  volatile unsigned char dirt[8192];
  for (volatile unsigned char& b : dirt) b = 0xA5;
}

// A reply of each length: a short one overwrites only its own bytes, and
// the rest are the request's (IntValue 0, Status 50); one longer than the
// message fails the exchange, which is repeated once after a start.
TEST_F(ManagerTest, ShortReplyOverwritesOnlyItsOwnLength) {
  constexpr std::int32_t kSent = 0x11223344;  // each of its bytes tells how far the reply reached
  struct Row {
    std::uint32_t length;
    std::int32_t value;
    std::int32_t status;
  };
  const Row rows[] = {
      {0, 0, kNoAnswer},      {4, 0, kNoAnswer}, {8, 0, kNoAnswer}, {12, 0, kNoAnswer}, {15, 0x00223344, kNoAnswer},
      {16, kSent, kNoAnswer}, {20, kSent, 0},    {1823, kSent, 0},  {1824, kSent, 0},   {1825, 0, kNoAnswer},
      {2000, 0, kNoAnswer},
  };
  InstallManager();
  kernel.on_elevated_start = [](const std::string&, const std::string&) { return true; };
  kernel.refused_keys.insert(kKey);  // option 1012 takes the manager's path
  for (const Row& row : rows) {
    kernel.pipes[DRAVOLIN_MANAGER_PIPE_NAME] = [&row](const void* in, std::uint32_t, void* out, std::uint32_t size) {
      ManagerRequest reply;
      std::memcpy(&reply, in, sizeof reply);
      reply.Status = 0;
      reply.IntValue = kSent;
      std::memcpy(out, &reply, std::min<std::uint32_t>(row.length, size));
      return row.length <= size;  // a longer reply does not fit: the pipe reports more data
    };
    SoilTheStack();
    CNorvikCmd command(p.os.platform());
    std::int32_t value = -1;
    EXPECT_EQ(command.RequestGet("HKEY_LOCAL_MACHINE", "K", "V", &value, nullptr, kValueKindDword), row.status)
        << row.length << " bytes";
    EXPECT_EQ(value, row.value) << row.length << " bytes";
    SoilTheStack();
    EXPECT_EQ(GetProtectOption(p.state, 1012), row.value) << row.length << " bytes, through option 1012";
  }
}

}  // namespace
}  // namespace dravolin::testing
