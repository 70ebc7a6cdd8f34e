#!/usr/bin/env bash
# The SDK archive as a user meets it: made from the built trees, unpacked in
# a fresh directory, its binaries free of debug sections (their debug
# information in the symbols archive, named by a debug link), and a consumer
# and the two examples of each bitness built with find_package alone and
# run under Wine.
#   archive_test.sh BUILD     (BUILD holds win32/ and win64/)
set -euo pipefail
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d "$build/sdk-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

archives=$(bash "$root/scripts/sdk.sh" --built "$build" "$work/out")
sdk_zip=$(echo "$archives" | head -1)
symbols_zip=$(echo "$archives" | tail -1)
mkdir "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "$sdk_zip" && cmake -E tar xf "$symbols_zip")
sdk=$(ls -d "$work"/unpacked/Dravolin-*-windows)
symbols="$sdk-symbols"

for arch in x86 x64; do
  objdump=$([ $arch = x86 ] && echo i686 || echo x86_64)-w64-mingw32-objdump
  for binary in Dravolin.dll dravolinctl.exe NorvikMng.exe; do
    sections=$("$objdump" -h "$sdk/bin/$arch/$binary")
    if grep -q '\.debug_' <<<"$sections"; then echo "bin/$arch/$binary carries debug sections" >&2; exit 1; fi
    grep -q '\.gnu_debuglink' <<<"$sections" || { echo "bin/$arch/$binary has no debug link" >&2; exit 1; }
    "$objdump" -h "$symbols/bin/$arch/$binary.debug" | grep -q '\.debug_info' ||
      { echo "no debug information for bin/$arch/$binary" >&2; exit 1; }
  done
  for lib in Dravolin.lib libDravolin.dll.a; do
    [ -f "$sdk/lib/$arch/$lib" ] || { echo "lib/$arch/$lib missing" >&2; exit 1; }
  done
done

for bits in 32 64; do
  arch=$([ $bits = 32 ] && echo i686 || echo x86_64)
  dir=$([ $bits = 32 ] && echo x86 || echo x64)
  for project in consumer examples; do
    source=$([ $project = consumer ] && echo "$root/tests/consumer" || echo "$root/examples")
    out="$work/$project-$bits"
    cmake -S "$source" -B "$out" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-$arch.cmake" \
          -DCMAKE_PREFIX_PATH="$sdk" -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=BOTH >/dev/null
    cmake --build "$out" >/dev/null
    cp "$sdk/bin/$dir/Dravolin.dll" "$out/"
  done
  "$build/win$bits/wine-run.sh" "$work/consumer-$bits/consumer.exe" | tr -d '\r' | grep -q "answered as documented"
  "$build/win$bits/wine-run.sh" "$work/examples-$bits/protected_app.exe" | tr -d '\r' | grep -q "cleaned up, done"
  "$build/win$bits/wine-run.sh" "$work/examples-$bits/watcher.exe" | tr -d '\r' | grep -q "rule removed, done"
  echo "$bits-bit: consumer and both examples built from the archive and ran"
done
echo "sdk archive: $(basename "$sdk_zip") holds both bitnesses without debug sections"
