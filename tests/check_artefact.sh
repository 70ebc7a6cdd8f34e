#!/usr/bin/env bash
# Checks a built DLL: its export table holds exactly the names of the .def
# file, undecorated; it is of the expected PE format; and it imports only
# system DLLs, SHELL32 not among them (it is loaded when a launch needs it).
set -euo pipefail
objdump=$1 dll=$2 def=$3 format=$4
dump=$("$objdump" -p "$dll")

if ! "$objdump" -f "$dll" | grep -q "file format $format"; then
  echo "not $format:"; "$objdump" -f "$dll"; exit 1
fi

expected=$(sed -n '/^EXPORTS/,$p' "$def" | tail -n +2 | awk 'NF{print $1}' | sort)
actual=$(printf '%s\n' "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | tail -n +2 |
         sed -E 's/^\s*\[\s*[0-9]+\]\s+//' | awk 'NF{print $1}' | sort)
if [ "$expected" != "$actual" ]; then
  echo "export table differs from the .def list:"; diff <(echo "$expected") <(echo "$actual") || true; exit 1
fi
echo "exports: $(echo "$actual" | wc -l) names, undecorated, $format"

allowed='^(KERNEL32|msvcrt|ADVAPI32|USER32|VERSION)\.dll$'
imports=$(printf '%s\n' "$dump" | awk '/DLL Name:/{print $3}')
bad=$(printf '%s\n' "$imports" | grep -Eiv "$allowed" || true)
if [ -n "$bad" ]; then echo "imports beyond the system DLLs the library needs: $bad"; exit 1; fi
echo "imports: $(echo $imports)"
