#!/usr/bin/env bash
# Makes the SDK archive of both bitnesses and its symbols archive:
#   bash scripts/sdk.sh [OUT]            builds everything first (scripts/build.sh)
#   bash scripts/sdk.sh --built BUILD OUT  from trees already built under BUILD
# OUT (default build/sdk) receives Dravolin-VERSION-windows.zip (include/,
# bin/x86|x64 with the DLL, dravolinctl and NorvikMng without debug sections,
# lib/x86|x64 with both import-library formats, lib/dravolin.def,
# lib/cmake/Dravolin with a toolchain file for clang and lld-link, examples/
# (the two sides of the product, and the consumer in C and C++ that builds
# with either toolchain family), README.md, LICENSE, CHANGELOG.md) and
# Dravolin-VERSION-windows-symbols.zip (the debug information of each binary:
# its PDB, which its debug directory names, and its DWARF, the library's
# own code and the runtime it links, which its debug link names), laid out
# in the same folders:
# unpacked into one place, each binary's symbols lie beside it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" = --built ]; then
  build=$(cd "$2" && pwd)
  out=$3
else
  bash "$root/scripts/build.sh" >/dev/null
  build="$root/build"
  out=${1:-"$root/build/sdk"}
fi
mkdir -p "$out"
out=$(cd "$out" && pwd)
version=$(sed -n 's/^project(Dravolin VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
name="Dravolin-$version-windows"
stage=$(mktemp -d "$out/stage.XXXXXX")
trap 'rm -rf "$stage"' EXIT
sdk="$stage/$name"
symbols="$stage/symbols/$name"

mkdir -p "$sdk/include/dravolin" "$sdk/lib/cmake/Dravolin"
cp "$root"/include/dravolin/{dravolin,language,layout,names,results}.h "$build/win32/include/dravolin/version.h" \
   "$sdk/include/dravolin/"
cp "$root/LICENSE" "$root/CHANGELOG.md" "$root/README.md" "$sdk/"
mkdir -p "$sdk/docs"
cp "$root/docs/sdk.md" "$sdk/docs/"
mkdir -p "$sdk/examples/consumer"
cp "$root"/examples/{CMakeLists.txt,protected_app.c,watcher.c} "$sdk/examples/"
cp "$root"/examples/consumer/{CMakeLists.txt,consumer.c,consumer.cpp,no_runtime.h} "$sdk/examples/consumer/"
cp "$root/src/exports/dravolin.def" "$sdk/lib/"
cp "$root/cmake/sdk/DravolinConfig.cmake" "$root/cmake/clang-msvc.cmake" "$sdk/lib/cmake/Dravolin/"
sed -e "s/@VERSION@/$version/g" -e "s/@MAJOR@/${version%%.*}/g" "$root/cmake/sdk/DravolinConfigVersion.cmake.in" \
  > "$sdk/lib/cmake/Dravolin/DravolinConfigVersion.cmake"

for bits in 32 64; do
  arch=$([ $bits = 32 ] && echo x86 || echo x64)
  objcopy=$([ $bits = 32 ] && echo i686 || echo x86_64)-w64-mingw32-objcopy
  tree="$build/win$bits"
  mkdir -p "$sdk/bin/$arch" "$sdk/lib/$arch" "$symbols/bin/$arch"
  cp "$tree/libDravolin.dll.a" "$tree/Dravolin.lib" "$sdk/lib/$arch/"
  for binary in Dravolin.dll dravolinctl.exe NorvikMng.exe; do
    # The debug information goes to a file of its own; the binary keeps a
    # link to it (its name and checksum) for debuggers.
    "$objcopy" --only-keep-debug "$tree/$binary" "$symbols/bin/$arch/$binary.debug"
    (cd "$symbols/bin/$arch" &&
      "$objcopy" --strip-all --add-gnu-debuglink="$binary.debug" "$tree/$binary" "$sdk/bin/$arch/$binary")
    # The PDB that the binary's debug directory names, for Visual Studio,
    # WinDbg and crash-dump tools.
    cp "$tree/${binary%.*}.pdb" "$symbols/bin/$arch/"
  done
done

rm -f "$out/$name.zip" "$out/$name-symbols.zip"
(cd "$stage" && cmake -E tar cf "$out/$name.zip" --format=zip "$name")
(cd "$stage/symbols" && cmake -E tar cf "$out/$name-symbols.zip" --format=zip "$name")
echo "$out/$name.zip"
echo "$out/$name-symbols.zip"
