#!/usr/bin/env bash
# Checks the built DLL: its export table holds exactly the names of the .def
# file, undecorated, and it imports only system DLLs.
set -euo pipefail
dll=$1 def=$2
dump=$(i686-w64-mingw32-objdump -p "$dll")

expected=$(sed -n '/^EXPORTS/,$p' "$def" | tail -n +2 | awk 'NF{print $1}' | sort)
actual=$(printf '%s\n' "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | tail -n +2 |
         sed -E 's/^\s*\[\s*[0-9]+\]\s+//' | awk 'NF{print $1}' | sort)
if [ "$expected" != "$actual" ]; then
  echo "export table differs from the .def list:"; diff <(echo "$expected") <(echo "$actual") || true; exit 1
fi
echo "exports: $(echo "$actual" | wc -l) names, undecorated"

allowed='^(KERNEL32|msvcrt|ADVAPI32|USER32|SHELL32|VERSION)\.dll$'
imports=$(printf '%s\n' "$dump" | awk '/DLL Name:/{print $3}')
bad=$(printf '%s\n' "$imports" | grep -Eiv "$allowed" || true)
if [ -n "$bad" ]; then echo "non-system imports: $bad"; exit 1; fi
echo "imports: $(echo $imports)"
