// "Did you mean": the nearest of the words a command line may hold.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace ctl {

// The edits from one word to another: an insertion, a deletion, a change
// of a letter, and a swap of two neighbouring letters, each one edit.
std::size_t EditDistance(const std::string& a, const std::string& b);

// The candidate nearest to `word` within two edits (the first of equals),
// or empty when none is that near.
std::string Nearest(const std::string& word, const std::vector<std::string>& candidates);

}  // namespace ctl
