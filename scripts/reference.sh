#!/usr/bin/env bash
# Builds the previous release that tests/reference/release names: its
# Dravolin.dll of both bitnesses, by that commit's own build files, into
# build/reference/win32 and build/reference/win64. Done once per commit;
# a later run finds the build and returns at once. Fails, saying why, when
# the commit is not in this checkout's history or does not build.
#
# A tree without that history (a source archive) can be given the two DLLs
# instead: DRAVOLIN_REFERENCE_DLLS=DIR, with DIR/win32/Dravolin.dll and
# DIR/win64/Dravolin.dll, built from that commit elsewhere.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
commit=$(grep -v '^#' "$root/tests/reference/release" | tr -d '[:space:]')
out="$root/build/reference"
if [ -f "$out/commit" ] && [ "$(cat "$out/commit")" = "$commit" ] &&
   [ -f "$out/win32/Dravolin.dll" ] && [ -f "$out/win64/Dravolin.dll" ]; then
  exit 0
fi
if [ -n "${DRAVOLIN_REFERENCE_DLLS:-}" ]; then
  for bits in 32 64; do
    if [ ! -f "$DRAVOLIN_REFERENCE_DLLS/win$bits/Dravolin.dll" ]; then
      echo "reference release: DRAVOLIN_REFERENCE_DLLS=$DRAVOLIN_REFERENCE_DLLS has no win$bits/Dravolin.dll." >&2
      exit 1
    fi
  done
  rm -rf "$out"
  for bits in 32 64; do
    mkdir -p "$out/win$bits"
    cp "$DRAVOLIN_REFERENCE_DLLS/win$bits/Dravolin.dll" "$out/win$bits/"
  done
  echo "$commit" > "$out/commit"
  exit 0
fi
without="the previous release's Dravolin.dll of both bitnesses, which build from commit $commit
(tests/reference/release). Give them as DRAVOLIN_REFERENCE_DLLS=DIR (DIR/win32/Dravolin.dll and
DIR/win64/Dravolin.dll), or build in a clone that has that commit; or run the rest of the suite with
DRAVOLIN_WITHOUT_REFERENCE=1 bash scripts/test.sh, which reports the tests of the two builds as skipped."
if ! git -C "$root" rev-parse --git-dir >/dev/null 2>&1; then
  echo "reference release: this tree has no git history (a source archive?), so it lacks $without" >&2
  exit 1
fi
if ! git -C "$root" cat-file -e "$commit^{commit}" 2>/dev/null; then
  echo "reference release: commit $commit (tests/reference/release) is not in this checkout's history." >&2
  echo "A shallow clone lacks it: run 'git fetch --unshallow' (or fetch that commit), then build again." >&2
  echo "Without it, the tests lack $without" >&2
  exit 1
fi
rm -rf "$out"
mkdir -p "$out/src"
git -C "$root" archive "$commit" | tar -x -C "$out/src"
log="$out/build.log"
for bits in 32 64; do
  arch=$([ "$bits" = 32 ] && echo i686 || echo x86_64)
  if ! { cmake -S "$out/src" -B "$out/tree$bits" -DCMAKE_BUILD_TYPE=Release -DDRAVOLIN_BUILD_TESTS=OFF \
           -DCMAKE_TOOLCHAIN_FILE="$out/src/cmake/mingw-$arch.cmake" &&
         cmake --build "$out/tree$bits" -j"$(nproc)" --target Dravolin; } >>"$log" 2>&1; then
    tail -n 30 "$log" >&2
    echo "reference release: commit $commit did not build its $bits-bit Dravolin.dll with its own build files (log: $log)." >&2
    exit 1
  fi
  mkdir -p "$out/win$bits"
  cp "$out/tree$bits/Dravolin.dll" "$out/win$bits/"
done
echo "$commit" > "$out/commit"
