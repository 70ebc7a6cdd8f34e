// Named sections and the named mutexes beside them.
#pragma once

#include <cstdint>

#include "platform/os_types.h"

namespace dravolin {

class SectionOs {
 public:
  // Opens an existing paging-file section with full access; 0 when none.
  virtual OsHandle OpenSection(const char* name) = 0;
  // Creates the section with the low-integrity security of every shared
  // object, or opens the one that exists; *existed says which.
  virtual OsHandle CreateSection(const char* name, std::uint32_t size, bool* existed) = 0;
  virtual void* MapSection(OsHandle section, std::uint32_t size) = 0;
  virtual bool UnmapSection(void* base) = 0;
  virtual void CloseHandle(OsHandle handle) = 0;

  // A named mutex with the same security as the sections.
  virtual OsHandle CreateNamedMutex(const char* name) = 0;
  // Opens an existing named mutex to wait for and release it; 0 when none.
  virtual OsHandle OpenNamedMutex(const char* name) = 0;
  virtual LockWait WaitMutex(OsHandle mutex, std::uint32_t timeout_ms) = 0;
  virtual void ReleaseMutex(OsHandle mutex) = 0;
  // Reads the mutex's state without waiting for it: a waiter that finds it
  // abandoned would own it, so waiting is no way to look.
  virtual LockState QueryMutex(OsHandle mutex) = 0;

  // A named manual-reset event with the same security as the sections,
  // created in the state asked for, at once, or opened as it is (*existed
  // says which); 0 when neither is possible.
  virtual OsHandle CreateNamedEvent(const char* name, bool initially_set, bool* existed) = 0;
  // Reads the event's state without waiting for it: a wait would consume
  // an auto-reset event that holds the name, so a look would change it.
  virtual bool IsEventSet(OsHandle event) = 0;
  virtual void SetEvent(OsHandle event) = 0;
  virtual void ResetEvent(OsHandle event) = 0;

 protected:
  ~SectionOs() = default;
};

}  // namespace dravolin
