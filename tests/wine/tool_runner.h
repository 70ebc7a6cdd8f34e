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
  int exit_code = -1;  // -1: not started
  std::string out;
  std::string err;
};

// A temporary file that a child writes its output into.
class OutputFile {
 public:
  explicit OutputFile(const char* tag) {
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    // A name of its own for each file, so that no run meets the file of one
    // before it that a child that is still ending holds open.
    static LONG sequence = 0;
    path_ = std::string(dir) + "dravolinctl-" + tag + "-" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(InterlockedIncrement(&sequence)) + ".txt";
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

// Starts exe with arguments, its stdout and stderr into the files given;
// its process handle, or none.
inline UniqueHandle StartWithOutput(const std::string& exe, const std::string& arguments, HANDLE out, HANDLE err) {
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = out;
  si.hStdError = err;
  PROCESS_INFORMATION pi{};
  if (!Launch("\"" + exe + "\" " + arguments, si, TRUE, nullptr, pi)) return {};
  CloseHandle(pi.hThread);
  return UniqueHandle(pi.hProcess);
}

inline std::string ToolPath() { return BuildDirectory() + "\\dravolinctl.exe"; }

// Runs exe (dravolinctl.exe of this tree unless told) and collects its output.
inline ToolRun RunTool(const std::string& arguments, const std::string& exe = ToolPath()) {
  OutputFile out("out"), err("err");
  ToolRun run;
  const UniqueHandle process = StartWithOutput(exe, arguments, out.handle(), err.handle());
  if (!process) {
    run.err = "the tool was not started";
    return run;
  }
  if (WaitForSingleObject(process.get(), 30000) != WAIT_OBJECT_0) TerminateProcess(process.get(), 99);
  DWORD code = 0;
  GetExitCodeProcess(process.get(), &code);
  run.exit_code = static_cast<int>(code);
  run.out = out.Contents();
  run.err = err.Contents();
  return run;
}

// dravolinctl started in the background, its stdout and stderr in one file.
class RunningTool {
 public:
  explicit RunningTool(const std::string& arguments)
      : out_("background"), process_(StartWithOutput(ToolPath(), arguments, out_.handle(), out_.handle())) {}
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
