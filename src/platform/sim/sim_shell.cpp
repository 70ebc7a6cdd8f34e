/*
 * Answers pipe requests and elevated starts from the shared kernel object, whose handlers play the
 * server and the started program. Both are counted before a lookup or handler can fail them.
 */
#include "platform/sim/sim_os.h"

namespace dravolin::sim {

bool SimShell::TransactPipe(const char* name, const void* request, std::uint32_t request_size, void* reply,
                            std::uint32_t reply_size, std::uint32_t wait_ms, ServerCheck accept, void* context) {
  kernel_.Hit();
  ++kernel_.pipe_calls;
  kernel_.last_pipe_wait_ms = wait_ms;
  auto it = kernel_.pipes.find(name);
  if (it == kernel_.pipes.end() || !kernel_.pipe_server_owner_trusted) return false;
  // The caller's check runs only when the server process can be opened; otherwise the owner flag
  // tested above decides.
  if (kernel_.pipe_server_openable && !accept(kernel_.pipe_server_image.c_str(), context)) return false;
  return it->second(request, request_size, reply, reply_size);
}

bool SimShell::PipeExists(const char* name) { return kernel_.pipes.count(name) != 0; }

bool SimShell::RunElevatedAndWait(const char* file, const char* parameters) {
  kernel_.Hit();
  ++kernel_.elevated_starts;
  return kernel_.on_elevated_start && kernel_.on_elevated_start(file, parameters);
}

}  // namespace dravolin::sim
