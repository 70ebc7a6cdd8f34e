// Starting a child process from a Wine test or from the test child.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

namespace wine_test {

// CreateProcessA, tried again when it is refused. While the machine is
// loaded, Wine now and then refuses a start with ERROR_INTERNAL_ERROR: the
// new process ended before it had started, before any code of ours ran.
// A refused start leaves no process behind, so trying again runs nothing
// twice. Each refusal is printed with its error, so that one that persists
// is seen for what it is.
inline bool Launch(std::string command, STARTUPINFOA& si, BOOL inherit_handles, const char* directory,
                   PROCESS_INFORMATION& pi) {
  constexpr int kAttempts = 3;
  for (int attempt = 1;; ++attempt) {
    if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, inherit_handles, 0, nullptr, directory, &si, &pi))
      return true;
    std::printf("start refused (error %lu, attempt %d of %d): %s\n", GetLastError(), attempt, kAttempts,
                command.c_str());
    if (attempt == kAttempts) return false;
    Sleep(200);
  }
}

}  // namespace wine_test
