#!/usr/bin/env bash
# A short scenario: a 32-bit process holds the sections, other processes of
# both bitnesses write and read them through their own Dravolin.dll.
set -euo pipefail
build=$1
# Each command's stderr joins its stdout, so that its lines keep their order.
run() { "$build/win32/wine-run.sh" "$@" 2>&1 | tr -d '\r'; }
# A command line as it is typed into a shell: a word that holds a space or
# a character the shell reads is shown in single quotes.
typed() {
  local word line=""
  for word in "$@"; do
    case $word in
      '' | *[[:space:]\'\"\\\$\&\|\;\<\>\(\)\*\?\`\~\#\[\]\{\}\!]*) word="'${word//\'/\'\\\'\'}'" ;;
    esac
    line+=" $word"
  done
  printf '%s\n' "${line# }"
}
ctl32() { echo "> dravolinctl (32-bit) $(typed "$@")"; run "$build/win32/dravolinctl.exe" "$@"; }
ctl64() { echo "> dravolinctl (64-bit) $(typed "$@")"; run "$build/win64/dravolinctl.exe" "$@"; }

# The holder writes to a file, shown once it holds: its greeting stands
# before the commands it serves, and what it says as it ends, after them.
held=$(mktemp)
trap 'rm -f "$held"' EXIT
echo "> dravolinctl (32-bit) hold 120 &    (in the background, for the commands below)"
"$build/win32/wine-run.sh" "$build/win32/dravolinctl.exe" hold 120 >"$held" 2>&1 &
holder=$!
ctl32 wait-held
for _ in $(seq 50); do [ -s "$held" ] && break; sleep 0.1; done
tr -d '\r' <"$held"
shown=$(wc -c <"$held")
ctl32 --version
ctl32 set piece 42
ctl64 get piece
ctl64 set domain corp.example
ctl32 get domain
ctl32 set image-path 'C:\Images\logo.png'
ctl32 set clipboard-owner 'C:\Program Files\Vendor\Console.exe'
ctl32 set default-protect 0
ctl32 list except insert notepad.exe
ctl64 list except insert calc
ctl64 list except test 'C:\Windows\NOTEPAD.EXE'
ctl32 list except show
ctl32 policy set 1000 'watermark: confidential'
ctl64 policy get 1000
ctl32 log add 4 7 session WIN 'pid 4 does not exist: dropped at the next listing'
ctl64 log
ctl32 depend add 4242 7
ctl64 depend add 4242 9
ctl32 hwnd add 0x1234
ctl32 option set 1005 3
ctl64 option get 1005
ctl32 option set 1011 1
ctl32 option set 1012 7
ctl64 option list
ctl32 option set 1003 0 || echo "(refused without --confirm)"
ctl32 set piece abc || echo "(exit code $?: a usage error)"
ctl64 manager
ctl64 check
ctl32 status
ctl64 depend sweep
ctl64 status --json
echo "(the next 8 bytes: the piece, then the count of window entries, each a little-endian 32-bit integer)"
ctl32 dump 392712 8
ctl32 release
wait $holder
tail -c +"$((shown + 1))" "$held" | tr -d '\r'
