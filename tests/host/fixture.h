// Host test fixture: one simulated machine and the processes on it.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <tuple>

#include "dravolin/results.h"
#include "platform/sim/sim_os.h"
#include "sections/library_state.h"
#include "sections/section_traits.h"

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
// maps them (each attached at first use). A section that cannot be
// attached fails the test, which goes on over a zeroed stand-in.
class OneProcessTest : public SimTest {
 protected:
  Process& p = Spawn();
  template <typename Layout>
  Layout& Mapped() {
    if (Layout* layout = p.state.AttachForCaller<Layout>()) return *layout;
    ADD_FAILURE() << SectionTraits<Layout>::kKey << " section could not be attached";
    auto& stand_in = std::get<std::unique_ptr<Layout>>(stand_ins_);
    stand_in = std::make_unique<Layout>();
    return *stand_in;
  }
  MainSegment& main() { return Mapped<MainSegment>(); }
  ExceptSegment& except() { return Mapped<ExceptSegment>(); }
  QmvSegment& qmv() { return Mapped<QmvSegment>(); }
  AdminLogSegment& log() { return Mapped<AdminLogSegment>(); }

 private:
  std::tuple<std::unique_ptr<MainSegment>, std::unique_ptr<ExceptSegment>, std::unique_ptr<QmvSegment>,
             std::unique_ptr<AdminLogSegment>>
      stand_ins_;
};

}  // namespace dravolin::testing
