#!/usr/bin/env bash
# The list tests' matcher starts each of its functions on a 64-byte line
# (match_rule.cpp is compiled with -falign-functions=64), so that their
# loops keep one alignment whatever is linked before them. Reads the PDB:
# every procedure of match_rule.cpp's object, and every NameMatcher
# procedure of any object, must start at a multiple of 64 in .text, which
# the image places on a page boundary.
#   check_matcher_alignment.sh LLVM_PDBUTIL PDB DLL LLVM_READOBJ
set -euo pipefail
pdbutil=$1 pdb=$2 dll=$3 readobj=$4

# awk reads to the end: a reader that left early would end readobj with
# SIGPIPE, which pipefail reports as a failure.
text_rva=$("$readobj" --sections "$dll" | awk '/Name: \.text /{found=1} found && !done && /VirtualAddress:/{print $2; done=1}')
if [ $((text_rva % 64)) -ne 0 ]; then echo ".text at $text_rva is not on a 64-byte line"; exit 1; fi

# "Mod NNNN | `object`:" heads each object's symbols; a procedure's name is on
# its S_GPROC32 / S_LPROC32 line and its address ("addr = SECTION:OFFSET") on
# the next one.
listing=$("$pdbutil" dump --symbols "$pdb" | awk '
  /^Mod [0-9]+ \| `/ { object = $4; gsub(/[`:]/, "", object) }
  /S_[GL]PROC32 / { name = $0; sub(/^[^`]*`/, "", name); sub(/`$/, "", name); pending = 1; next }
  pending && /addr = / { match($0, /addr = [0-9]+:[0-9]+/); split(substr($0, RSTART + 7, RLENGTH - 7), a, ":");
                         print object "\t" a[1] "\t" a[2] "\t" name; pending = 0 }')
matcher=$(printf '%s\n' "$listing" | awk -F'\t' '$1 == "match_rule.cpp.obj" || $4 ~ /NameMatcher::/')
if [ -z "$matcher" ]; then echo "no procedure of the matcher in $pdb"; exit 1; fi
bad=$(printf '%s\n' "$matcher" | awk -F'\t' '$2 != 1 || $3 % 64 != 0')
printf '%s\n' "$matcher" | awk -F'\t' '{printf "  %s at .text+%d (%d mod 64) from %s\n", $4, $3, $3 % 64, $1}'
if [ -n "$bad" ]; then echo "not on a 64-byte line:"; printf '%s\n' "$bad"; exit 1; fi
echo "every matcher function of $(basename "$pdb") starts on a 64-byte line: $(printf '%s\n' "$matcher" | wc -l) functions"
