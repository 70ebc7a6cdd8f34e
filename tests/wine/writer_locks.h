// The four writer locks of this session, opened once and kept open (a lock
// whose last handle closes is gone, and with it the state a test looks at),
// their states read without taking them.
#pragma once

#include <windows.h>

#include <vector>

#include "platform/win32/win32_platform.h"
#include "sections/section_traits.h"

namespace wine_test {

class WriterLocks {
 public:
  WriterLocks() {
    for (const dravolin::SectionInfo& info : dravolin::kSectionTable)
      locks_.emplace_back(CreateMutexA(nullptr, FALSE, info.lock_name));
  }
  // In the order of the section table.
  std::vector<dravolin::LockState> States() {
    std::vector<dravolin::LockState> states;
    for (const auto& lock : locks_) states.push_back(StateOf(lock));
    return states;
  }
  bool Any(dravolin::LockState state) {
    for (const auto& lock : locks_)
      if (StateOf(lock) == state) return true;
    return false;
  }

 private:
  dravolin::LockState StateOf(const dravolin::win32::UniqueHandle& lock) {
    return lock ? os_.QueryMutex(reinterpret_cast<dravolin::OsHandle>(lock.get())) : dravolin::LockState::kUnknown;
  }
  dravolin::win32::Sections os_;
  std::vector<dravolin::win32::UniqueHandle> locks_;
};

}  // namespace wine_test
