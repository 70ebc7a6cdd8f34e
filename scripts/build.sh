#!/usr/bin/env bash
# Builds both trees: build/host (logic + simulated OS, sanitizers) and
# build/win (Dravolin.dll and the Windows programs).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
jobs=$(nproc)
cmake -S "$root" -B "$root/build/host" -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$root/build/host" -j"$jobs"
cmake -S "$root" -B "$root/build/win" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" >/dev/null
cmake --build "$root/build/win" -j"$jobs"
# One CTest run covers both trees, so one summary line closes it.
printf 'subdirs("host" "win")\n' > "$root/build/CTestTestfile.cmake"
