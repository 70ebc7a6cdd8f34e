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
# The prefix, its services and its desktop are brought up once, on the
# display the tests use, before any test is timed: a first window otherwise
# waits for the desktop inside whichever test happens to come first.
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  "$1/win32/wine-run.sh" "$1/win32/dravolin_child.exe" desktop &&
  ctest --output-on-failure -j"$(nproc)" --timeout 900' warm "$root/build" || status=$?
WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
exit $status
