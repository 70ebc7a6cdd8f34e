#!/usr/bin/env bash
# The SDK archive as a user meets it: made from the built trees, unpacked in
# a fresh directory, its binaries free of debug sections (their debug
# information in the symbols archive, named by a debug link), the consumer
# it ships (C and C++, with each toolchain family) and the two examples of
# each bitness built from it with find_package alone and run under Wine,
# and gdb's backtrace from inside the library through the consumer to main.
#   archive_test.sh BUILD     (BUILD holds win32/ and win64/)
set -euo pipefail
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d "$build/sdk-test.XXXXXX")
trap "rm -rf \"$work\"" EXIT

archives=$(bash "$root/scripts/sdk.sh" --built "$build" "$work/out")
sdk_zip=$(echo "$archives" | head -1)
symbols_zip=$(echo "$archives" | tail -1)
mkdir "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "$sdk_zip" && cmake -E tar xf "$symbols_zip")
sdk=$(ls -d "$work"/unpacked/Dravolin-*-windows)
[ "$(ls "$work/unpacked")" = "$(basename "$sdk")" ] || { echo "the two archives unpack into different folders" >&2; exit 1; }
for file in README.md docs/sdk.md LICENSE CHANGELOG.md lib/dravolin.def include/dravolin/language.h examples/CMakeLists.txt \
            examples/consumer/CMakeLists.txt examples/consumer/consumer.cpp; do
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
    # The PDB beside it is the one its debug directory names, and names no
    # path of the build machine but in the compiler's own command lines
    # (clang 14 records them and cannot be told not to).
    pdb="$symbols/bin/$arch/${binary%.*}.pdb"
    [ -f "$pdb" ] || { echo "no PDB beside bin/$arch/$binary" >&2; exit 1; }
    if strings -a "$pdb" | grep "$root" | grep -qv '^"-cc1" '; then
      echo "bin/$arch/${binary%.*}.pdb names a path of the build machine:" >&2
      strings -a "$pdb" | grep "$root" | grep -v '^"-cc1" ' | cut -c1-200 >&2
      exit 1
    fi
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

# Stops gdb of the Windows target inside the library, where the consumer's
# call to DelDepend leads, and prints its backtrace, then `finish` and the
# frame it returns to. winedbg --gdb starts `gdb -x FILE` from PATH: a shim
# of that name runs the target's gdb (it reads the images' unwind tables;
# the build machine's own gdb knows no Windows ABI) with the commands.
Backtrace() {
  local bits=$1 exe=$2 dll=$3 shim="$work/gdb-shim-$1" gdb symbols=()
  gdb=$([ "$bits" = 32 ] && echo i686 || echo x86_64)-w64-mingw32-gdb
  if [ "$bits" = 32 ]; then
    # Under WoW64, winedbg gives gdb no list of a 32-bit process's DLLs and a
    # wrong place for its executable: both are read anew at their .text.
    symbols=(-ex "symbol-file" -ex "add-symbol-file $exe $(TextAddress "$exe")"
             -ex "add-symbol-file $dll $(TextAddress "$dll")")
  fi
  mkdir -p "$shim"
  {
    printf '#!/bin/sh\nexec %s -batch -ex "set osabi Windows" -x "$2"' "$gdb"
    printf ' %q' "${symbols[@]}" -ex "break dravolin::DelDepend" -ex continue -ex backtrace -ex finish -ex "backtrace 1"
    printf '\n'
  } >"$shim/gdb"
  chmod +x "$shim/gdb"
  (cd "$(dirname "$exe")" && PATH="$shim:$PATH" timeout 120 "$build/win$bits/wine-run.sh" winedbg --gdb \
     "$(basename "$exe")" 2>&1 | tr -d '\r')
}

# Where an image's .text lies when it loads at its preferred base.
TextAddress() {
  local base code
  base=$(i686-w64-mingw32-objdump -p "$1" | awk '$1 == "ImageBase" { print $2 }')
  code=$(i686-w64-mingw32-objdump -p "$1" | awk '$1 == "BaseOfCode" { print $2 }')
  printf '0x%x' $((16#$base + 16#$code))
}

# The frames in order: the library's own function, the export, the
# consumer's function and main; `finish` then stops in the library's code
# that called the function, not past it.
ExpectBacktrace() {
  local bits=$1 out=$2 frames finished
  frames=$(grep -E '^#[0-9]+ ' <<<"$out" | sed -n '1,/ main /p' || true)
  finished=$(grep -E '^#0 ' <<<"$out" | tail -1 || true)  # `backtrace 1` after `finish`
  if ! grep -q '^#0 .*dravolin::DelDepend ' <<<"$frames" ||
     ! grep -qE '^#[0-9]+ .* DelDepend \(.*\) at /dravolin/src/exports/exports.cpp' <<<"$frames" ||
     ! grep -qE '^#[0-9]+ .* Run \(\) at .*consumer.c' <<<"$frames" ||
     ! grep -qE '^#[0-9]+ .* main \(\) at .*consumer.c' <<<"$frames" ||
     ! grep -qE 'at /dravolin/src/exports/(exports.cpp|export_guard.h)' <<<"$finished"; then
    echo "gdb's $bits-bit backtrace from inside the library is not the caller chain:" >&2
    echo "$out" | grep -E '^#|^Breakpoint' >&2
    exit 1
  fi
  echo "$bits-bit: gdb's backtrace runs from the library through the export and the consumer to main"
}

for bits in 32 64; do
  arch=$([ $bits = 32 ] && echo i686 || echo x86_64)
  dir=$([ $bits = 32 ] && echo x86 || echo x64)
  # The consumer of Microsoft's toolchain family: clang for *-pc-windows-msvc
  # and lld-link, with the archive's toolchain file, against Dravolin.lib,
  # in C and in C++, from the archive's own examples.
  msvc="$work/consumer-msvc-$bits"
  cmake -S "$sdk/examples/consumer" -B "$msvc" -DCMAKE_TOOLCHAIN_FILE="$sdk/lib/cmake/Dravolin/clang-msvc.cmake" \
        -DDRAVOLIN_MSVC_ARCH=$dir -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY -DDravolin_DIR="$sdk/lib/cmake/Dravolin" >/dev/null
  cmake --build "$msvc" >/dev/null
  for program in consumer consumer_cxx; do
    grep -q "lib/$dir/Dravolin.lib" "$msvc/CMakeFiles/$program.dir/linkLibs.rsp" ||
      { echo "the $bits-bit MSVC-style $program did not link Dravolin.lib" >&2; exit 1; }
  done
  grep -q 'set(CMAKE_CXX_SIMULATE_ID "MSVC")' "$msvc"/CMakeFiles/*/CMakeCXXCompiler.cmake ||
    { echo "the $bits-bit MSVC-style C++ compiler is not of Microsoft's family" >&2; exit 1; }
  cp "$sdk/bin/$dir/Dravolin.dll" "$msvc/"
  "$build/win$bits/wine-run.sh" "$msvc/consumer.exe" | tr -d '\r' | grep -q "consumer: .* answered as documented"
  "$build/win$bits/wine-run.sh" "$msvc/consumer_cxx.exe" | tr -d '\r' | grep -q "consumer (C++): .* answered as documented"
  for project in consumer examples; do
    source=$([ $project = consumer ] && echo "$sdk/examples/consumer" || echo "$sdk/examples")
    out="$work/$project-$bits"
    # As a cross toolchain file usually has it: packages only under the
    # target's root; the package is named by its directory. Debug: the
    # backtrace below names the consumer's functions.
    cmake -S "$source" -B "$out" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-$arch.cmake" -DCMAKE_BUILD_TYPE=Debug \
          -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY -DDravolin_DIR="$sdk/lib/cmake/Dravolin" >/dev/null
    cmake --build "$out" >/dev/null
    cp "$sdk/bin/$dir/Dravolin.dll" "$symbols/bin/$dir/Dravolin.dll.debug" "$out/"
  done
  "$build/win$bits/wine-run.sh" "$work/consumer-$bits/consumer.exe" | tr -d '\r' | grep -q "consumer: .* answered as documented"
  "$build/win$bits/wine-run.sh" "$work/consumer-$bits/consumer_cxx.exe" | tr -d '\r' |
    grep -q "consumer (C++): .* answered as documented"
  "$build/win$bits/wine-run.sh" "$work/examples-$bits/protected_app.exe" | tr -d '\r' | grep -q "cleaned up, done"
  "$build/win$bits/wine-run.sh" "$work/examples-$bits/watcher.exe" | tr -d '\r' | grep -q "rule removed, done"
  echo "$bits-bit: the consumer (C and C++, GNU and MSVC-style) and both examples built from the archive and ran"
  ExpectBacktrace $bits "$(Backtrace $bits "$work/consumer-$bits/consumer.exe" "$work/consumer-$bits/Dravolin.dll")"
done
echo "sdk archive: $(basename "$sdk_zip") holds both bitnesses without debug sections"
