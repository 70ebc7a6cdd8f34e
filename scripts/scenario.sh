#!/usr/bin/env bash
# A short scenario: one process holds the sections, others write and read.
set -euo pipefail
win=$1
cd "$win"
ctl() { echo "> dravolinctl $*"; ./wine-run.sh dravolinctl.exe "$@" | tr -d '\r'; }

./wine-run.sh dravolinctl.exe hold 120 &
holder=$!
ctl wait-held
ctl set piece 42
ctl set domain corp.example
ctl set image-path 'C:\Images\logo.png'
ctl set clipboard-owner 'C:\Program Files\Vendor\Console.exe'
ctl set default-protect 0
ctl list except insert notepad.exe
ctl list except insert calc
ctl list except test 'C:\Windows\NOTEPAD.EXE'
ctl list except show
ctl policy set 1000 'watermark: confidential'
ctl policy get 1000
ctl log add 4 7 session WIN 'pid 4 does not exist: dropped at the next listing'
ctl log
ctl depend add 4242 7
ctl depend add 4242 9
ctl hwnd add 0x1234
ctl option set 1005 3
ctl option set 1011 1
ctl option set 1012 7
ctl option list
ctl option set 1003 0 || echo "(refused without --confirm)"
ctl manager
ctl status
ctl depend sweep
ctl dump 392712 8
ctl release
wait $holder
