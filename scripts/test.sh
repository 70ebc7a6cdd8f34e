#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test, host and
# Wine, in one CTest run under a virtual X display.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh"
cd "$root/build"
prefix="$root/build/wineprefix"
# A server left from an earlier run may belong to a display that is gone.
WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
status=0
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j"$(nproc)" --timeout 900 || status=$?
WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
exit $status
