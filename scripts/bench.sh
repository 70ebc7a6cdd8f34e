#!/usr/bin/env bash
# Figures of the real DLL under Wine: every export against its floor and
# against the previous release's DLL, in the same process and the same run,
# twice (two runs show the spread).
#   bash scripts/bench.sh [32|64] [--lists|--lists-short|--cached|--loads|--sweeps|--hosts]   (default 32, every row)
# The list grid runs under code page 1252 and again under 932 (a process of
# each: Wine takes the code page from LC_ALL when a process starts); the run
# then names the worst cell of the bitness over both.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bits=${1:-32}
bash "$root/scripts/build.sh" >/dev/null
build="$root/build/win$bits"
WINEPREFIX="$root/build/wineprefix" wineserver -k 2>/dev/null || true
out=$(mktemp)
trap 'rm -f "$out"' EXIT
run_bench() {
  LC_ALL=$1 xvfb-run -a -s "-screen 0 1280x1024x24" "$build/wine-run.sh" "$build/dll_bench.exe" "${@:2}" | tr -d '\r'
}
for run in 1 2; do
  echo "== run $run"
  if [ "${2:-}" = "--lists" ] || [ "${2:-}" = "--lists-short" ] || [ -z "${2:-}" ]; then
    { run_bench en_US.UTF-8 "${@:2}"; run_bench ja_JP.UTF-8 "${2:---lists-short}"; } | tee "$out"
    grep '^worst cell of the grid' "$out" | awk -v bits="$bits" '
      { split($0, a, ", "); for (i in a) if (a[i] ~ /x the reference/) { r = a[i] + 0; if (r > worst) { worst = r; line = $0 } } }
      END { if (line != "") print "worst cell of the " bits "-bit grid over both code pages: " line }'
  else
    run_bench en_US.UTF-8 "${@:2}"
  fi
done
WINEPREFIX="$root/build/wineprefix" wineserver -k 2>/dev/null || true
