#include "manager/manager_service.h"

#include <cstring>

#include "common/ascii.h"
#include "common/untrusted_fields.h"
#include "manager/registry_store.h"

namespace dravolin {
namespace {

template <std::size_t N>
bool Terminated(const char (&field)[N]) {
  return BoundedLength(field, N) < N;
}

// The root name is matched exactly, as the store matches it; key and value
// names without regard to ASCII case, as the registry compares them.
bool IsServedValue(const ManagerRequest& r) {
  return std::strcmp(r.RootName, DRAVOLIN_PERSISTED_ROOT) == 0 &&
         EqualsIgnoringAsciiCase(r.KeyPath, DRAVOLIN_PERSISTED_KEY) &&
         EqualsIgnoringAsciiCase(r.ValueName, DRAVOLIN_PERSISTED_VALUE) && r.ValueKind == kValueKindDword;
}

}  // namespace

void HandleManagerRequest(RegistryOs& os, const void* request, std::size_t size, ManagerRequest& reply) {
  // The reply starts as a copy of the request (of zeros when the size is
  // wrong), so that a caller finds its own fields back.
  std::memset(&reply, 0, sizeof reply);
  const bool sized = request != nullptr && size == sizeof reply;
  if (sized) std::memcpy(&reply, request, sizeof reply);
  const bool well_formed = sized && reply.Trailer == DRAVOLIN_MANAGER_TRAILER &&
                           (reply.Command == DRAVOLIN_MANAGER_SET || reply.Command == DRAVOLIN_MANAGER_GET) &&
                           Terminated(reply.RootName) && Terminated(reply.KeyPath) && Terminated(reply.ValueName) &&
                           Terminated(reply.TextValue);
  reply.Trailer = DRAVOLIN_MANAGER_TRAILER;
  if (!well_formed) {
    reply.Status = kManagerMalformed;
    return;
  }
  if (!IsServedValue(reply)) {
    reply.Status = kManagerRefused;
    return;
  }
  if (reply.Command == DRAVOLIN_MANAGER_SET) {
    reply.Status = StoreValueInRegistry(os, DRAVOLIN_PERSISTED_ROOT, DRAVOLIN_PERSISTED_KEY, DRAVOLIN_PERSISTED_VALUE,
                                        reply.IntValue, nullptr, kValueKindDword);
  } else {
    std::int32_t value = 0;
    reply.Status = LoadValueFromRegistry(os, DRAVOLIN_PERSISTED_ROOT, DRAVOLIN_PERSISTED_KEY, DRAVOLIN_PERSISTED_VALUE,
                                         &value, nullptr, kValueKindDword);
    reply.IntValue = reply.Status == kRegistryDone ? value : 0;
  }
}

}  // namespace dravolin
