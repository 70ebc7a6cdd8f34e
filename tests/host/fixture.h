// Host test fixture: one simulated machine and the processes on it.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>

#include "dravolin/results.h"
#include "platform/sim/sim_os.h"
#include "sections/library_state.h"

namespace dravolin::testing {

// A simulated process with the library loaded in it.
struct Process {
  explicit Process(sim::SimKernel& kernel, std::string exe = "C:\\Program Files\\App\\app.exe")
      : os(kernel, std::move(exe)), state(os.platform()) {}
  sim::SimProcess os;  // declared first: it outlives the state that uses it
  LibraryState state;
  std::uint32_t pid() const { return os.pid(); }
};

class SimTest : public ::testing::Test {
 protected:
  Process& Spawn(std::string exe = "C:\\Program Files\\App\\app.exe") {
    processes_.push_back(std::make_unique<Process>(kernel, std::move(exe)));
    return *processes_.back();
  }
  // Ends a process as the system would: its views and handles go away.
  void End(Process& p) {
    for (auto it = processes_.begin(); it != processes_.end(); ++it)
      if (it->get() == &p) {
        processes_.erase(it);
        return;
      }
  }
  std::uint8_t* Section(const char* name) { return kernel.SectionBytes(name); }

  sim::SimKernel kernel;

 private:
  std::deque<std::unique_ptr<Process>> processes_;
};

// The shared preamble of most suites: one process, and its sections as it
// maps them (each attached at first use).
class OneProcessTest : public SimTest {
 protected:
  Process& p = Spawn();
  template <typename Layout>
  Layout& Mapped() {
    return *p.state.AttachForCaller<Layout>();
  }
  MainSegment& main() { return Mapped<MainSegment>(); }
  ExceptSegment& except() { return Mapped<ExceptSegment>(); }
  QmvSegment& qmv() { return Mapped<QmvSegment>(); }
  AdminLogSegment& log() { return Mapped<AdminLogSegment>(); }
};

}  // namespace dravolin::testing
