// The manager channel: one pipe exchange with a trusted server, and the
// elevated start of a program.
#pragma once

#include <cstdint>

namespace dravolin {

class ShellOs {
 public:
  // Approves the server of a pipe by the full long path of its executable.
  using ServerCheck = bool (*)(const char* server_image, void* context);

  // One message exchange, as CallNamedPipe makes it, waiting at most
  // wait_ms for a free instance, and only with a server that the system
  // vouches for (its owner is SYSTEM, the administrators or this user, and
  // it may not impersonate the caller) and, where its process can be
  // opened, whose executable accept() approves.
  virtual bool TransactPipe(const char* name, const void* request, std::uint32_t request_size, void* reply,
                            std::uint32_t reply_size, std::uint32_t wait_ms, ServerCheck accept, void* context) = 0;
  // Starts file elevated ("runas") with parameters and, when the system
  // hands back the process, waits for it to end. False when nothing started.
  virtual bool RunElevatedAndWait(const char* file, const char* parameters) = 0;
  // Whether a server has made a pipe of this name (busy instances count).
  virtual bool PipeExists(const char* name) = 0;

 protected:
  ~ShellOs() = default;
};

}  // namespace dravolin
