// What the reference manager service does with one pipe message. It serves
// exactly one value, the persisted option, and refuses everything else: a
// pipe that wrote any value on anyone's behalf with the service's rights
// would hand those rights to every process on the machine.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dravolin/layout.h"
#include "dravolin/results.h"
#include "platform/registry_os.h"

namespace dravolin {

// Status codes of the manager's replies, besides the registry step's own.
constexpr std::int32_t kManagerMalformed = DRAVOLIN_MANAGER_MALFORMED;
constexpr std::int32_t kManagerRefused = DRAVOLIN_MANAGER_REFUSED;

// Fills reply (same layout) for the request bytes received.
void HandleManagerRequest(RegistryOs& os, const void* request, std::size_t size, ManagerRequest& reply);

}  // namespace dravolin
