// The processes the rows start (this program again, in an internal mode)
// and the floors that need one: an echo server for the pipe round trip,
// idle processes to register, sweepers and document-protection hosts of
// either DLL, and fresh processes that load a DLL once.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace bench {

// A name unique to this run.
std::string Unique(const char* what);
PROCESS_INFORMATION StartSelf(const std::string& arguments);

// The internal modes, by their command line (main.cpp).
int EchoServer(const char* pipe_name);
int Idle(const char* stop_event);
int Sweeper(const char* dll, const char* stop_event);
int QmvHost(const char* dll, const char* stop_event, int mode);
int LoadOnce(const char* dll, const char* file);

// A connected pipe to an echo server of this program, started here.
class EchoFloor {
 public:
  EchoFloor();
  ~EchoFloor();
  EchoFloor(const EchoFloor&) = delete;
  EchoFloor& operator=(const EchoFloor&) = delete;
  HANDLE pipe() const { return pipe_; }

 private:
  PROCESS_INFORMATION echo_;
  HANDLE pipe_ = INVALID_HANDLE_VALUE;
};

// Live processes that wait until told to end, registered as the rows ask.
class IdleProcesses {
 public:
  IdleProcesses();
  ~IdleProcesses();
  IdleProcesses(const IdleProcesses&) = delete;
  IdleProcesses& operator=(const IdleProcesses&) = delete;
  // Starts processes until there are n; registers each new one with `add`.
  template <typename Add>
  void GrowTo(std::size_t n, Add add) {
    while (processes_.size() < n) {
      processes_.push_back(Start());
      pids_.push_back(processes_.back().dwProcessId);
      add(processes_.back().dwProcessId);
    }
  }
  // Ends the newest one, which stays registered: the next sweep finds it ended.
  void EndOne();
  void EndNewest(std::size_t n) {
    for (std::size_t i = 0; i < n && !processes_.empty(); ++i) EndOne();
  }
  const std::vector<unsigned>& pids() const { return pids_; }
  std::size_t size() const { return processes_.size(); }

 private:
  PROCESS_INFORMATION Start() const;
  HANDLE stop_;
  std::vector<PROCESS_INFORMATION> processes_;
  std::vector<unsigned> pids_;
};

// CPU seconds the whole machine has spent busy, and those of Wine's server
// (-1 when it cannot be read).
double MachineBusySeconds();
double WineserverSeconds();

}  // namespace bench
