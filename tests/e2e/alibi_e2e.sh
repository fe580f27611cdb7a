#!/usr/bin/env bash
# The real T47_mem in a real X window (Xvfb). Started on a serial port that does
# not exist, its error box carries the platform's default title. Then against
# the simulated scale, in an unattended read-out ("/a") whose second record
# cannot be stored (its monthly file's name is taken by a folder): the first
# record names the application title, and the error box of the second is
# titled with it. The window system gets the main window's caption as it
# stands, with nothing appended.
# Runs inside its own network namespace (see tests/CMakeLists.txt).
set -euo pipefail
source "$(dirname "$0")/xsession.sh"
log=$work/scale.log

cd "$work"
printf 'Tarnet\r\nE2E\r\n1\r\n9600\r\n8\r\n0\r\n0\r\n' > KORAB.SYS
T47_COM1=$work/no-such-port QT_QPA_PLATFORM=xcb "$bin/T47_mem" > program.log 2>&1 & pids+=($!)
box=""
find_box() { box=$(xdotool search --name "^$1$" 2>/dev/null | head -1); [[ -n $box ]]; }
wait_for 10 find_box T47_mem || fail "no error box with the platform's default title"
expect_name "$box" "T47_mem"
win=""
find_main() { win=$(xdotool search --name "^ Tarnet \[54\]$" 2>/dev/null | head -1); [[ -n $win ]]; }
wait_for 5 find_main || fail "main window not found"
expect_name "$win" " Tarnet [54]"
kill "${pids[1]}"; wait "${pids[1]}" 2>/dev/null || true

# A November record, then a December one whose monthly file cannot be written.
printf '%s\n' "000003301120261017000001.00kg0000.00  00042" \
              "000004171220261015000012.50kg0000.00  12345" > records
mkdir T47_1226.MEM
"$bin/simscale" --mode 0 --records records > scale.out 2> scale.log & pids+=($!)
has_pty() { [[ -s scale.out ]]; }
wait_for 10 has_pty || fail "simulated scale did not start"
T47_COM1=$(head -1 scale.out) QT_QPA_PLATFORM=xcb "$bin/T47_mem" /a > program.log 2>&1 & pids+=($!)

wait_for 15 find_box "T47_MEM 000003" || fail "no error box titled with the record's application title"
expect_name "$box" "T47_MEM 000003"
[[ -s T47_1126.MEM ]] || fail "the first record was not stored"

wait_for 5 find_main || fail "main window of the unattended run not found"
expect_name "$win" " Tarnet [54]"
kill "${pids[@]:2}"; wait "${pids[@]:2}" 2>/dev/null || true

# Under a file-size limit, with SIGXFSZ at its default as "ulimit -f" leaves
# it (bash cannot reset a signal it was started with ignored), the fourth
# December record does not fit: a write error box, the program stays, and the
# file ends with the third record whole. (The limit leaves room for the serial
# port's lock file.)
mkdir limit && cd limit
log=$work/limit/program.log
cp ../KORAB.SYS .
printf '%s\n' "000005171220261015000012.50kg0000.00  12345" \
              "000006171220261016000013.50kg0000.00  54321" \
              "000007171220261017000014.50kg0000.00  11111" \
              "000008171220261018000015.50kg0000.00  22222" > records
"$bin/simscale" --mode 0 --records records > scale.out 2> scale.log & pids+=($!)
wait_for 10 has_pty || fail "simulated scale did not start"
T47_COM1=$(head -1 scale.out) QT_QPA_PLATFORM=xcb python3 -c '
import os, signal, sys
signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
os.execvp(sys.argv[1], sys.argv[1:])' prlimit --fsize=150 "$bin/T47_mem" /a > program.log 2>&1 & pids+=($!)
limited=${pids[-1]}
wait_for 15 find_box "T47_MEM 000007" || fail "no write error box under a file-size limit"
kill -0 "$limited" 2>/dev/null || fail "the program ended under a file-size limit"
[[ $(cat T47_1226.MEM) == "$(head -3 records | sed 's/$/\r/')" ]] ||
  fail "the monthly file does not end with the third record whole"
echo "10 passed, 0 failed"
