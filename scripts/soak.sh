#!/usr/bin/env bash
# The Wine races at full strength: 32 concurrent writers (or as many as
# given), half of them of the other bitness, on every table, from each
# bitness's test program in turn; then the kill test again; then the
# start-up storm for ROUNDS rounds of 32 processes (default 100).
#   bash scripts/soak.sh [CHILDREN] [ROUNDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
children=${1:-32}
rounds=${2:-100}
bash "$root/scripts/build.sh" >/dev/null
WINEPREFIX="$root/build/wineprefix" wineserver -k 2>/dev/null || true
for bits in 32 64; do
  build="$root/build/win$bits"
  echo "== $bits-bit test program, $children writers"
  (cd "$build" && DRAVOLIN_RACE_CHILDREN=$children DRAVOLIN_STORM_ROUNDS=$rounds WINEDEBUG=-all \
     xvfb-run -a -s "-screen 0 1280x1024x24" "$build/wine-run.sh" "$build/wine_tests.exe" \
       --gtest_filter='Races.*:Killed.*:Guest.StartUpStorms*' | tr -d '\r' |
       grep -E 'calls from|kills|rounds of|OK|FAILED')
done
WINEPREFIX="$root/build/wineprefix" wineserver -k 2>/dev/null || true
