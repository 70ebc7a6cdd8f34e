#!/usr/bin/env bash
# The style checks of the test command:
#   lint.sh format CLANG_FORMAT           every C and C++ file of the tree is formatted
#   lint.sh tidy CLANG_TIDY HOST_BUILD    clang-tidy finds nothing in the portable logic
#   lint.sh complexity PMCCABE            no function of src/ and tools/ above 15 (modified
#                                         McCabe), none of the tests, fuzz targets and benchmarks above 25
set -euo pipefail
mode=$1 tool=$2
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# The tree's files of the given patterns: git's list in a clone, the files
# themselves (the build tree left out) in a source archive.
tree_files() {
  if git rev-parse --git-dir >/dev/null 2>&1; then
    git ls-files "$@"
  else
    for pattern in "$@"; do
      find . -path ./build -prune -o -type f -path "./$pattern" -print | sed 's|^\./||'
    done | sort -u
  fi
}

# Functions above a bound, as "COMPLEXITY FILE(LINE): NAME" lines. pmccabe
# knows no raw string literals: each is read as an empty one over as many
# lines. What else it cannot parse (a try block that returns, in a
# template) it passes over quietly.
over() {
  local bound=$1 f
  shift
  for f in "$@"; do
    perl -0pe 's/R"([^(\s]*)\((.*?)\)\1"/my $m=$2; $m =~ s#[^\n]##g; "\"\"".$m/gse' "$f" | "$tool" 2>/dev/null |
      awk -v bound="$bound" -v file="$f" '$1 > bound { sub(/^stdin/, file, $6); print $1, $6, $7, $8 }'
  done
}

case $mode in
  format)
    tree_files '*.c' '*.cpp' '*.h' | grep -v '^tests/wine/fixtures/' | xargs "$tool" --dry-run -Werror
    ;;
  complexity)
    found=$(over 15 $(tree_files 'src/*.cpp' 'src/*.h' 'tools/*.cpp' 'tools/*.h')
            over 25 $(tree_files 'tests/*.cpp' 'tests/*.h' 'fuzz/*.cpp' 'bench/*.cpp' 'bench/*.h'))
    if [ -n "$found" ]; then
      echo "functions above their bound (src/ and tools/ 15, the rest 25):" >&2
      echo "$found" >&2
      exit 1
    fi
    ;;
  tidy)
    build=$3
    files=$(tree_files 'src/*.cpp' | grep -v '^src/platform/win32/' | grep -v -e '^src/exports/instance_win32.cpp' -e '^src/exports/dll_main.cpp')
    # One process per file, two at a time: the machine may have only two cores.
    printf '%s\n' $files | xargs -P 2 -n 1 "$tool" -p "$build" --quiet --warnings-as-errors='*'
    ;;
  *) echo "usage: lint.sh format|tidy|complexity TOOL [BUILD]" >&2; exit 2 ;;
esac
