// dravolinctl run as a child of a Wine test, its output collected: to the
// end (RunTool), or running in the background until it ends (RunningTool).
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

#include "harness.h"
#include "platform/win32/win32_handles.h"

namespace wine_test {

using dravolin::win32::UniqueHandle;

struct ToolRun {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// A temporary file that a child writes its output into.
class OutputFile {
 public:
  explicit OutputFile(const char* tag) {
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    path_ = std::string(dir) + "dravolinctl-" + tag + "-" + std::to_string(GetCurrentProcessId()) + ".txt";
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    file_ = dravolin::win32::UniqueFile(CreateFileA(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                    &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr));
  }
  ~OutputFile() { DeleteFileA(path_.c_str()); }
  HANDLE handle() const { return file_.get(); }
  // What the child has written so far, while it still writes.
  std::string Peek() const {
    std::string text;
    if (FILE* f = std::fopen(path_.c_str(), "rb")) {
      char buffer[4096];
      std::size_t n = 0;
      while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
      std::fclose(f);
    }
    return text;
  }
  std::string Contents() {
    file_.reset();
    return Peek();
  }

 private:
  std::string path_;
  dravolin::win32::UniqueFile file_;
};

// Runs exe (dravolinctl.exe of this tree unless told) and collects its output.
inline ToolRun RunTool(const std::string& arguments, const std::string& exe = BuildDirectory() + "\\dravolinctl.exe") {
  OutputFile out("out"), err("err");
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = out.handle();
  si.hStdError = err.handle();
  PROCESS_INFORMATION pi{};
  std::string command = "\"" + exe + "\" " + arguments;
  ToolRun run;
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) return run;
  const UniqueHandle process(pi.hProcess), thread(pi.hThread);
  if (WaitForSingleObject(pi.hProcess, 30000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 99);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  run.exit_code = static_cast<int>(code);
  run.out = out.Contents();
  run.err = err.Contents();
  return run;
}

// dravolinctl started in the background, its stdout in a file.
class RunningTool {
 public:
  explicit RunningTool(const std::string& arguments) : out_("background") {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = out_.handle();
    si.hStdError = out_.handle();
    PROCESS_INFORMATION pi{};
    std::string command = "\"" + BuildDirectory() + "\\dravolinctl.exe\" " + arguments;
    if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
      process_ = dravolin::win32::UniqueHandle(pi.hProcess);
      CloseHandle(pi.hThread);
    }
  }
  ~RunningTool() {
    if (process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) TerminateProcess(process_.get(), 99);
  }
  RunningTool(const RunningTool&) = delete;
  RunningTool& operator=(const RunningTool&) = delete;
  bool started() const { return static_cast<bool>(process_); }
  // Waits for it to end; its output so far.
  std::string Finish(DWORD ms) {
    if (process_ && WaitForSingleObject(process_.get(), ms) != WAIT_OBJECT_0) TerminateProcess(process_.get(), 99);
    return out_.Contents();
  }
  // Its output so far, read while it runs.
  std::string Peek() const { return out_.Peek(); }

 private:
  OutputFile out_;
  dravolin::win32::UniqueHandle process_;
};

}  // namespace wine_test
