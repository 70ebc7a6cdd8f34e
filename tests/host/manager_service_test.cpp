/*
 * Feeds requests straight to the manager's request handler, with no pipe in between, and judges it
 * by the reply and by what the simulated registry then holds. Each request starts as a valid one
 * for the single persisted value, and the failing cases spoil one field or the size. Statuses
 * separate a sound request for something not permitted, a badly formed message and a registry
 * failure. Calls within one test share the registry, so a get sees what an earlier set stored.
 */
#include <cstring>
#include <vector>

#include "fixture.h"
#include "manager/manager_command.h"
#include "manager/manager_presence.h"
#include "manager/manager_service.h"
#include "manager/options.h"
#include "manager/registry_store.h"

namespace dravolin::testing {
namespace {

class ManagerServiceTest : public SimTest {
 protected:
  Process& service = Spawn("C:\\Program Files\\Dravolin\\NorvikMng.exe");
  // The baseline that the handler accepts. Tests alter one thing in it, so a different status can
  // be put down to that change.
  ManagerRequest Valid(std::int32_t command, std::int32_t value = 0) {
    return BuildManagerRequest(command, DRAVOLIN_PERSISTED_ROOT, DRAVOLIN_PERSISTED_KEY, DRAVOLIN_PERSISTED_VALUE,
                               value, nullptr, kValueKindDword);
  }
  // Takes raw bytes and a size so that a test can pass a cut or absent message. Nothing is put
  // into the reply here; what the tests read from it comes from the handler.
  ManagerRequest Handle(const void* bytes, std::size_t size) {
    ManagerRequest reply;
    HandleManagerRequest(service.os.registry, bytes, size, reply);
    return reply;
  }
  ManagerRequest Handle(const ManagerRequest& r) { return Handle(&r, sizeof r); }
};

TEST_F(ManagerServiceTest, SetsAndGetsTheOneValue) {
  EXPECT_EQ(Handle(Valid(DRAVOLIN_MANAGER_SET, 42)).Status, 0);
  const ManagerRequest reply = Handle(Valid(DRAVOLIN_MANAGER_GET));
  EXPECT_EQ(reply.Status, 0);
  // The get was sent with value 0, so 42 can only have come from the registry, where the set
  // before it put it.
  EXPECT_EQ(reply.IntValue, 42);
  EXPECT_EQ(reply.Trailer, 2017);
  EXPECT_STREQ(reply.KeyPath, DRAVOLIN_PERSISTED_KEY);
}

TEST_F(ManagerServiceTest, RefusesEverythingElse) {
  std::vector<ManagerRequest> refused;
  auto variant = [&](auto change) {
    ManagerRequest r = Valid(DRAVOLIN_MANAGER_SET, 1);
    change(r);
    refused.push_back(r);
  };
  variant([](ManagerRequest& r) { std::strcpy(r.RootName, "HKEY_CURRENT_USER"); });
  // The root name is matched with its case: the same letters in lower case are refused.
  variant([](ManagerRequest& r) { std::strcpy(r.RootName, "hkey_local_machine"); });
  variant([](ManagerRequest& r) { std::strcpy(r.KeyPath, "Software\\Microsoft\\Windows\\CurrentVersion\\Run"); });
  // A key below the permitted one is refused too, so sharing its beginning is not enough.
  variant([](ManagerRequest& r) { std::strcpy(r.KeyPath, "Software\\Halvex\\Vantaline\\Sub"); });
  variant([](ManagerRequest& r) { std::strcpy(r.ValueName, "Other"); });
  variant([](ManagerRequest& r) { r.ValueKind = kValueKindText; });
  variant([](ManagerRequest& r) { r.ValueKind = 102; });
  for (const ManagerRequest& r : refused) EXPECT_EQ(Handle(r).Status, kManagerRefused);

  std::vector<ManagerRequest> malformed;
  auto bad = [&](auto change) {
    ManagerRequest r = Valid(DRAVOLIN_MANAGER_GET);
    change(r);
    malformed.push_back(r);
  };
  bad([](ManagerRequest& r) { r.Command = 2011; });
  bad([](ManagerRequest& r) { r.Trailer = 0; });
  // Filling the whole field leaves no terminating zero, which makes the message malformed before
  // its name is compared with anything.
  bad([](ManagerRequest& r) { std::memset(r.ValueName, 'v', sizeof r.ValueName); });
  bad([](ManagerRequest& r) { std::memset(r.TextValue, 't', sizeof r.TextValue); });
  for (const ManagerRequest& r : malformed) EXPECT_EQ(Handle(r).Status, kManagerMalformed);

  const ManagerRequest ok = Valid(DRAVOLIN_MANAGER_GET);
  // One byte short is already malformed, though every byte that is present is valid.
  EXPECT_EQ(Handle(&ok, sizeof ok - 1).Status, kManagerMalformed);
  EXPECT_EQ(Handle(nullptr, 0).Status, kManagerMalformed);
  // The refused requests were all sets, so an empty registry shows that they were stopped before
  // the write and not merely answered with an error.
  EXPECT_TRUE(kernel.registry.empty()) << "nothing was written";
}

TEST_F(ManagerServiceTest, RegistryFailuresComeBackAsTheirStatus) {
  kernel.refused_keys.insert("HKLM\\software\\halvex\\vantaline");
  EXPECT_EQ(Handle(Valid(DRAVOLIN_MANAGER_SET, 3)).Status, kKeyUnavailable);
  const ManagerRequest reply = Handle(Valid(DRAVOLIN_MANAGER_GET));
  EXPECT_EQ(reply.Status, kKeyUnavailable);
  // A failed get reports the value as 0 beside the error status.
  EXPECT_EQ(reply.IntValue, 0);
}

}  // namespace
}  // namespace dravolin::testing
