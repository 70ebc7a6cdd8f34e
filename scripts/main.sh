#!/usr/bin/env bash
# The main job: installs what is missing, builds Dravolin.dll (both
# bitnesses) with its tools, then shows the shared state crossing processes
# with dravolinctl.exe.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh" --scenario
xvfb-run -a -s "-screen 0 1280x1024x24" bash "$root/scripts/scenario.sh" "$root/build"
WINEPREFIX="$root/build/wineprefix" wineserver -k 2>/dev/null || true
