#!/usr/bin/env bash
# Runs the libFuzzer target over hostile sections for as long as asked:
#   bash scripts/fuzz.sh [SECONDS]     (default 600)
# New inputs collect in build/fuzz/corpus; a crash leaves its input in
# build/fuzz as crash-*, to replay with build/fuzz/sections_fuzz FILE.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
bash "$root/scripts/setup.sh"
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$root/build/fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DDRAVOLIN_FUZZ=ON -DDRAVOLIN_BUILD_TESTS=OFF >/dev/null
cmake --build "$root/build/fuzz" -j"$(nproc)" --target sections_fuzz
cd "$root/build/fuzz"
mkdir -p corpus
exec ./sections_fuzz -max_total_time="$seconds" -max_len=4096 -jobs="$(nproc)" -workers="$(nproc)" \
     corpus "$root/fuzz/corpus"
