#!/usr/bin/env bash
# Builds every tree: build/host (logic + simulated OS, sanitizers), and
# build/win32 and build/win64 (Dravolin.dll, its import libraries and the
# Windows programs of each bitness), all sharing one Wine prefix.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
jobs=$(nproc)
cmake -S "$root" -B "$root/build/host" -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$root/build/host" -j"$jobs"
# The concurrency cases once more, under ThreadSanitizer.
cmake -S "$root" -B "$root/build/tsan" -DCMAKE_BUILD_TYPE=Debug -DDRAVOLIN_TSAN=ON >/dev/null
cmake --build "$root/build/tsan" -j"$jobs" --target host_tests
for bits in 32 64; do
  arch=$([ $bits = 32 ] && echo i686 || echo x86_64)
  cmake -S "$root" -B "$root/build/win$bits" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-$arch.cmake" -DDRAVOLIN_WINEPREFIX="$root/build/wineprefix" >/dev/null
  cmake --build "$root/build/win$bits" -j"$jobs"
done
# The fuzz target over hostile sections, built with clang for libFuzzer.
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$root/build/fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DDRAVOLIN_FUZZ=ON -DDRAVOLIN_BUILD_TESTS=OFF >/dev/null
cmake --build "$root/build/fuzz" -j"$jobs"
# One CTest run covers every tree, so one summary line closes it and the
# Wine tests of both bitnesses share one lock on the sections.
printf 'subdirs("host" "tsan" "fuzz" "win32" "win64")\n' > "$root/build/CTestTestfile.cmake"
