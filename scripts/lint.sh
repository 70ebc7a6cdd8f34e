#!/usr/bin/env bash
# The style checks of the test command:
#   lint.sh format CLANG_FORMAT           every C and C++ file of the tree is formatted
#   lint.sh tidy CLANG_TIDY HOST_BUILD    clang-tidy finds nothing in the portable logic
set -euo pipefail
mode=$1 tool=$2
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
case $mode in
  format)
    git ls-files '*.c' '*.cpp' '*.h' | grep -v '^tests/wine/fixtures/' | xargs "$tool" --dry-run -Werror
    ;;
  tidy)
    build=$3
    files=$(git ls-files 'src/*.cpp' | grep -v '^src/platform/win32/' | grep -v -e '^src/exports/instance_win32.cpp' -e '^src/exports/dll_main.cpp')
    # One process per file, two at a time: the machine may have only two cores.
    printf '%s\n' $files | xargs -P 2 -n 1 "$tool" -p "$build" --quiet --warnings-as-errors='*'
    ;;
  *) echo "usage: lint.sh format|tidy TOOL [BUILD]" >&2; exit 2 ;;
esac
