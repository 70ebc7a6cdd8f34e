// The operator's tool without the library: every command's function
// replaced by one that records its name and the values the dispatcher bound
// to it, and standard output and error kept in strings, so that the host
// tests hold the command table, the dispatcher and help.
#pragma once

#include <string>

namespace ctl::stub {

struct Ran {
  int calls = 0;         // functions run since Reset
  std::string function;  // the last one run
  std::string values;    // its values, as "name=value" words
};
extern Ran ran;
extern std::string out, err;

// Forgets what ran and was printed; the functions then answer `exit_code`.
void Reset(int exit_code = 0);

}  // namespace ctl::stub
