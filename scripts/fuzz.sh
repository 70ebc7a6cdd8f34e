#!/usr/bin/env bash
# Runs the libFuzzer targets for as long as asked:
#   bash scripts/fuzz.sh [SECONDS] [TARGET]   (default 600 s each; TARGET
#   sections_fuzz, hostile sections, or status_json_fuzz, the tool's JSON
#   reader; both, one after the other, unless one is named)
# New inputs collect in build/fuzz/corpus and build/fuzz/status_json_corpus;
# a crash leaves its input in build/fuzz as crash-*, to replay with
# build/fuzz/TARGET FILE.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
targets=${2:-"sections_fuzz status_json_fuzz"}
bash "$root/scripts/setup.sh"
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$root/build/fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DDRAVOLIN_FUZZ=ON -DDRAVOLIN_BUILD_TESTS=OFF >/dev/null
cd "$root/build/fuzz"
for target in $targets; do
  cmake --build . -j"$(nproc)" --target "$target"
  case $target in
    sections_fuzz) mkdir -p corpus
                   ./sections_fuzz -max_total_time="$seconds" -max_len=4096 -jobs="$(nproc)" -workers="$(nproc)" \
                       corpus "$root/fuzz/corpus" ;;
    status_json_fuzz) mkdir -p status_json_corpus
                      ./status_json_fuzz -max_total_time="$seconds" -max_len=8192 -dict="$root/fuzz/json.dict" \
                          -jobs="$(nproc)" -workers="$(nproc)" status_json_corpus "$root/fuzz/status_json_corpus" ;;
    *) echo "fuzz.sh: no target $target (sections_fuzz, status_json_fuzz)" >&2; exit 2 ;;
  esac
done
