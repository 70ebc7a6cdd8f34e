// dravolinctl: the operator's tool over Dravolin.dll.
//
// Every command acts through the DLL's exports, and uses the library's own
// code for each rule and name it shares with it (library.h). Exit codes:
// 0 the library answered success (a test: listed), 1 it answered failure (a
// test: not listed), 2 the command line was wrong and nothing ran. The
// command table (command_table.cpp) decides what a command line means; the
// dispatcher (dispatch.cpp) checks it before anything runs.
#include <string>
#include <vector>

#include "cli.h"
#include "command_table.h"

int main(int argc, char** argv) {
  const std::vector<std::string> words(argv + 1, argv + argc);
  const int code = ctl::Dispatch(words);
  ctl::FlushOrEnd();
  return code;
}
