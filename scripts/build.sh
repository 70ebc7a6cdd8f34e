#!/usr/bin/env bash
# Builds the trees: build/host (logic + simulated OS, sanitizers),
# build/tsan, build/fuzz, and build/win32 and build/win64 (Dravolin.dll, its
# import libraries and the Windows programs of each bitness), all sharing
# one Wine prefix; and build/reference, the previous release beside them.
#   build.sh              every tree and target
#   build.sh --scenario   only what the main command's scenario runs: the DLL,
#                         dravolinctl and NorvikMng of both bitnesses; the
#                         build's own output is shown only when it fails
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
jobs=$(nproc)
scenario=false
[ "${1:-}" = "--scenario" ] && scenario=true

log=$(mktemp)
trap 'rm -f "$log"' EXIT
# Runs a build step; in the scenario's build its output is kept for a failure.
step() {
  if ! $scenario; then "$@"; return; fi
  if ! "$@" >>"$log" 2>&1; then
    cat "$log" >&2
    echo "build failed: $*" >&2
    exit 1
  fi
}

windows_tree() {
  local bits=$1
  local arch
  arch=$([ "$bits" = 32 ] && echo i686 || echo x86_64)
  step cmake -S "$root" -B "$root/build/win$bits" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-$arch.cmake" -DDRAVOLIN_WINEPREFIX="$root/build/wineprefix"
}

if $scenario; then
  for bits in 32 64; do
    windows_tree $bits
    step cmake --build "$root/build/win$bits" -j"$jobs" --target Dravolin dravolinctl NorvikMng
  done
  exit 0
fi

# The previous release, which the Wine tests and the benchmark run beside
# this build; DRAVOLIN_WITHOUT_REFERENCE=1 goes on without it (the tests of
# the two builds then report themselves skipped).
if [ "${DRAVOLIN_WITHOUT_REFERENCE:-}" = 1 ] && [ ! -f "$root/build/reference/commit" ]; then
  echo "build: DRAVOLIN_WITHOUT_REFERENCE=1: no previous release; its tests will be skipped" >&2
else
  bash "$root/scripts/reference.sh"
fi
cmake -S "$root" -B "$root/build/host" -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$root/build/host" -j"$jobs"
# The concurrency cases once more, under ThreadSanitizer.
cmake -S "$root" -B "$root/build/tsan" -DCMAKE_BUILD_TYPE=Debug -DDRAVOLIN_TSAN=ON >/dev/null
cmake --build "$root/build/tsan" -j"$jobs" --target host_tests
for bits in 32 64; do
  windows_tree $bits >/dev/null
  cmake --build "$root/build/win$bits" -j"$jobs"
done
# The fuzz targets (hostile sections, the tool's JSON reader), built with clang for libFuzzer.
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$root/build/fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DDRAVOLIN_FUZZ=ON -DDRAVOLIN_BUILD_TESTS=OFF >/dev/null
cmake --build "$root/build/fuzz" -j"$jobs"
# One CTest run covers every tree, so one summary line closes it and the
# Wine tests of both bitnesses share one lock on the sections.
printf 'subdirs("host" "tsan" "fuzz" "win32" "win64")\n' > "$root/build/CTestTestfile.cmake"
