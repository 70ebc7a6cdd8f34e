#!/usr/bin/env bash
# Builds the SDK's consumer (examples/consumer, in C and in C++) against
# one tree and runs it under Wine:
#   consume.sh msvc BUILD BITS      clang for *-pc-windows-msvc and lld-link, against Dravolin.lib
#   consume.sh gnu BUILD BITS       mingw gcc and g++, C11 and C++11 -pedantic, against libDravolin.dll.a
#   consume.sh installed BUILD BITS cmake --install into a prefix, then the CMake project with find_package
set -euo pipefail
kind=$1 bits=$3
build=$(cd "$2" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
here="$root/examples/consumer"
work=$(mktemp -d "$build/consumer-$kind.XXXXXX")
trap 'rm -rf "$work"' EXIT
arch=$([ "$bits" = 32 ] && echo i686 || echo x86_64)
includes=(-I"$root/include" -I"$build/include")

case $kind in
  msvc)
    target=$([ "$bits" = 32 ] && echo i686-pc-windows-msvc || echo x86_64-pc-windows-msvc)
    machine=$([ "$bits" = 32 ] && echo i386 || echo i386:x86-64)
    # kernel32's import library for a program without a C runtime.
    if [ "$bits" = 32 ]; then
      printf 'LIBRARY kernel32.dll\nEXPORTS\nExitProcess@4\nGetStdHandle@4\nWriteFile@20\nGetCurrentProcessId@0\n' > "$work/kernel32.def"
      llvm-dlltool-14 -m "$machine" -k -d "$work/kernel32.def" -l "$work/kernel32.lib"
    else
      printf 'LIBRARY kernel32.dll\nEXPORTS\nExitProcess\nGetStdHandle\nWriteFile\nGetCurrentProcessId\n' > "$work/kernel32.def"
      llvm-dlltool-14 -m "$machine" -d "$work/kernel32.def" -l "$work/kernel32.lib"
    fi
    clang-14 --target="$target" -DDRAVOLIN_CONSUMER_NO_CRT -O0 -Wall -Werror -fno-stack-protector \
      "${includes[@]}" -c "$here/consumer.c" -o "$work/consumer.obj"
    clang++-14 --target="$target" -std=c++11 -DDRAVOLIN_CONSUMER_NO_CRT -O0 -Wall -Werror -fno-stack-protector \
      -fno-exceptions -fno-rtti "${includes[@]}" -c "$here/consumer.cpp" -o "$work/consumer_cxx.obj"
    for program in consumer consumer_cxx; do
      lld-link-14 /nologo /entry:ConsumerEntry /subsystem:console /nodefaultlib "$work/$program.obj" \
        "$build/Dravolin.lib" "$work/kernel32.lib" /out:"$work/$program.exe"
    done
    ;;
  gnu)
    "$arch-w64-mingw32-gcc-posix" -std=c11 -pedantic -Wall -Werror -O0 "${includes[@]}" "$here/consumer.c" \
      -L"$build" -lDravolin -static -o "$work/consumer.exe"
    "$arch-w64-mingw32-g++-posix" -std=c++11 -pedantic -Wall -Werror -O0 "${includes[@]}" "$here/consumer.cpp" \
      -L"$build" -lDravolin -static -o "$work/consumer_cxx.exe"
    ;;
  installed)
    cmake --install "$build" --prefix "$work/prefix" >/dev/null
    cmake -S "$here" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-$arch.cmake" \
          -DCMAKE_PREFIX_PATH="$work/prefix" -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=BOTH >/dev/null
    cmake --build "$work/build" >/dev/null
    cp "$work/build/consumer.exe" "$work/build/consumer_cxx.exe" "$work/"
    cp "$work/prefix/bin/Dravolin.dll" "$work/"
    ;;
  *) echo "usage: consume.sh msvc|gnu|installed BUILD BITS" >&2; exit 2 ;;
esac
[ -f "$work/Dravolin.dll" ] || cp "$build/Dravolin.dll" "$work/"
"$build/wine-run.sh" "$work/consumer.exe" | tr -d '\r'
"$build/wine-run.sh" "$work/consumer_cxx.exe" | tr -d '\r'
