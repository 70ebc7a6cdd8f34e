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
[ "$(ls "$work/unpacked")" = "$(basename "$sdk")" ] || { echo "the two archives unpack into different folders" >&2; exit 1; }
for file in README.md LICENSE CHANGELOG.md lib/dravolin.def include/dravolin/language.h; do
  [ -f "$sdk/$file" ] || { echo "$file missing from the archive" >&2; exit 1; }
done
symbols="$sdk"

# The file name a binary's .gnu_debuglink names: its bytes up to the first zero.
DebugLink() {
  local hex="" name="" i
  hex=$("$1" -s -j .gnu_debuglink "$2" | awk '/^ [0-9a-f]+ / { for (f = 2; f <= 5; ++f) if ($f ~ /^[0-9a-f]+$/) printf "%s", $f }')
  for ((i = 0; i < ${#hex}; i += 2)); do
    [ "${hex:i:2}" = 00 ] && break
    name+=$(printf "\\x${hex:i:2}")
  done
  printf '%s' "$name"
}

# The PDB GUID of a binary's debug directory, as llvm-pdbutil prints a
# GUID: its first three fields are stored byte-reversed.
DirectoryGuid() {
  local b
  read -r -a b <<<"$(llvm-readobj-14 --coff-debug-directory "$1" | sed -n 's/.*PDBGUID: (\(.*\)).*/\1/p')"
  [ ${#b[@]} = 16 ] || return 0
  printf '%s%s%s%s-%s%s-%s%s-%s%s-%s%s%s%s%s%s' "${b[3]}" "${b[2]}" "${b[1]}" "${b[0]}" "${b[5]}" "${b[4]}" "${b[7]}" \
    "${b[6]}" "${b[8]}" "${b[9]}" "${b[10]}" "${b[11]}" "${b[12]}" "${b[13]}" "${b[14]}" "${b[15]}"
}

for arch in x86 x64; do
  objdump=$([ $arch = x86 ] && echo i686 || echo x86_64)-w64-mingw32-objdump
  for binary in Dravolin.dll dravolinctl.exe NorvikMng.exe; do
    sections=$("$objdump" -h "$sdk/bin/$arch/$binary")
    if grep -q '\.debug_' <<<"$sections"; then echo "bin/$arch/$binary carries debug sections" >&2; exit 1; fi
    grep -q '\.gnu_debuglink' <<<"$sections" || { echo "bin/$arch/$binary has no debug link" >&2; exit 1; }
    # Beside the binary, under the name its debug link gives.
    link=$(DebugLink "$objdump" "$sdk/bin/$arch/$binary")
    [ "$link" = "$binary.debug" ] || { echo "bin/$arch/$binary links '$link'" >&2; exit 1; }
    "$objdump" -h "$symbols/bin/$arch/$binary.debug" | grep -q '\.debug_info' ||
      { echo "no debug information beside bin/$arch/$binary" >&2; exit 1; }
    # No path of the build machine in what ships.
    if strings -a "$sdk/bin/$arch/$binary" | grep -q "$root"; then
      echo "bin/$arch/$binary names a path of the build machine" >&2; exit 1
    fi
    # The PDB beside it is the one its debug directory names.
    pdb="$symbols/bin/$arch/${binary%.*}.pdb"
    [ -f "$pdb" ] || { echo "no PDB beside bin/$arch/$binary" >&2; exit 1; }
    named=$(DirectoryGuid "$sdk/bin/$arch/$binary")
    held=$(llvm-pdbutil-14 dump -summary "$pdb" | sed -n 's/.*GUID: {\(.*\)}.*/\1/p')
    [ -n "$named" ] && [ "$named" = "$held" ] ||
      { echo "bin/$arch/$binary names PDB $named, the PDB beside it is $held" >&2; exit 1; }
  done
  for lib in Dravolin.lib libDravolin.dll.a; do
    [ -f "$sdk/lib/$arch/$lib" ] || { echo "lib/$arch/$lib missing" >&2; exit 1; }
  done
done

# gdb finds the library's own lines through the debug link, beside it.
for arch in x86 x64; do
  line=$(gdb -batch -ex 'info line Q_GetPiece' "$sdk/bin/$arch/Dravolin.dll" 2>&1)
  grep -q 'of "/dravolin/src/exports/exports.cpp"' <<<"$line" ||
    { echo "gdb finds no line of the library in bin/$arch/Dravolin.dll: $line" >&2; exit 1; }
done

for bits in 32 64; do
  arch=$([ $bits = 32 ] && echo i686 || echo x86_64)
  dir=$([ $bits = 32 ] && echo x86 || echo x64)
  # A consumer of Microsoft's toolchain family: clang for *-pc-windows-msvc
  # and lld-link, with the archive's toolchain file, against Dravolin.lib.
  msvc="$work/consumer-msvc-$bits"
  cmake -S "$root/tests/consumer" -B "$msvc" -DCMAKE_TOOLCHAIN_FILE="$sdk/lib/cmake/Dravolin/clang-msvc.cmake" \
        -DDRAVOLIN_MSVC_ARCH=$dir -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY -DDravolin_DIR="$sdk/lib/cmake/Dravolin" >/dev/null
  cmake --build "$msvc" >/dev/null
  grep -q "lib/$dir/Dravolin.lib" "$msvc/CMakeFiles/consumer.dir/linkLibs.rsp" ||
    { echo "the $bits-bit MSVC-style consumer did not link Dravolin.lib" >&2; exit 1; }
  cp "$sdk/bin/$dir/Dravolin.dll" "$msvc/"
  "$build/win$bits/wine-run.sh" "$msvc/consumer.exe" | tr -d '\r' | grep -q "answered as documented"
  for project in consumer examples; do
    source=$([ $project = consumer ] && echo "$root/tests/consumer" || echo "$root/examples")
    out="$work/$project-$bits"
    # As a cross toolchain file usually has it: packages only under the
    # target's root; the package is named by its directory.
    cmake -S "$source" -B "$out" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-$arch.cmake" \
          -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY -DDravolin_DIR="$sdk/lib/cmake/Dravolin" >/dev/null
    cmake --build "$out" >/dev/null
    cp "$sdk/bin/$dir/Dravolin.dll" "$out/"
  done
  "$build/win$bits/wine-run.sh" "$work/consumer-$bits/consumer.exe" | tr -d '\r' | grep -q "answered as documented"
  "$build/win$bits/wine-run.sh" "$work/examples-$bits/protected_app.exe" | tr -d '\r' | grep -q "cleaned up, done"
  "$build/win$bits/wine-run.sh" "$work/examples-$bits/watcher.exe" | tr -d '\r' | grep -q "rule removed, done"
  echo "$bits-bit: consumer (GNU and MSVC-style) and both examples built from the archive and ran"
done
echo "sdk archive: $(basename "$sdk_zip") holds both bitnesses without debug sections"
