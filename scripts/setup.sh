#!/usr/bin/env bash
# Installs what the build and the tests need on a fresh Debian 12 machine.
# Finishes at once when everything is already there.
set -euo pipefail

packages=(cmake g++ make git
          g++-mingw-w64-i686-posix binutils-mingw-w64-i686
          g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
          wine wine32:i386 wine64 xvfb xauth
          googletest libgtest-dev libbenchmark-dev
          clang-14 lld-14 llvm-14 clang-format-14 clang-tidy-14 libclang-rt-14-dev pmccabe gdb-mingw-w64)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
