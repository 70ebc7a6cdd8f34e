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
# Wine closes a desktop a moment after its last process leaves, and the
# next window then waits for a new one to start, at times for many seconds.
# One process keeps a hidden window for the whole run, so that the desktop
# comes up once, before any test is timed.
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  "$1/win32/wine-run.sh" "$1/win32/dravolin_child.exe" desktop sleep 86400000 &
  holder=$!
  code=0
  ctest --output-on-failure -j"$(nproc)" --timeout 900 || code=$?
  kill $holder
  exit $code' run "$root/build" || status=$?
WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
exit $status
