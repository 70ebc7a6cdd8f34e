#!/usr/bin/env bash
# Figures of the real DLL under Wine: every export against its floor and
# against the previous release's DLL, in the same process and the same run,
# twice (two runs show the spread).
#   bash scripts/bench.sh [32|64] [--lists|--cached|--loads|--sweeps|--hosts]   (default 32, every row)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bits=${1:-32}
bash "$root/scripts/build.sh" >/dev/null
build="$root/build/win$bits"
WINEPREFIX="$root/build/wineprefix" wineserver -k 2>/dev/null || true
for run in 1 2; do
  echo "== run $run"
  xvfb-run -a -s "-screen 0 1280x1024x24" "$build/wine-run.sh" "$build/dll_bench.exe" "${@:2}" | tr -d '\r'
done
WINEPREFIX="$root/build/wineprefix" wineserver -k 2>/dev/null || true
