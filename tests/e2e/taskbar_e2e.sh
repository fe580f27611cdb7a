#!/usr/bin/env bash
# The name each program's main window gives the desktop where it shows the
# program minimised (X11's icon name, ICCCM's WM_ICON_NAME and EWMH's
# _NET_WM_ICON_NAME), read with xprop on the real windows under Xvfb: the
# application title of each edition of the service tool, the alibi reader's
# default title, and "T47_MEM " with the record number during an unattended
# read-out. The captions stay as they are.
# Runs inside its own network namespace (see tests/CMakeLists.txt).
set -euo pipefail
source "$(dirname "$0")/xsession.sh"
log=$work/program.log
cd "$work"

win=""
find_window() { win=$(xdotool search --name "^$1$" 2>/dev/null | head -1); [[ -n $win ]]; }
# expect_icon_name WINDOW NAME: both properties hold the name.
expect_icon_name() {
  local got
  got=$(xprop -id "$1" WM_ICON_NAME _NET_WM_ICON_NAME)
  [[ $got == *"WM_ICON_NAME(STRING) = \"$2\""* ]] || fail "WM_ICON_NAME is not '$2': $got"
  [[ $got == *"_NET_WM_ICON_NAME(UTF8_STRING) = \"$2\""* ]] || fail "_NET_WM_ICON_NAME is not '$2': $got"
}
has_icon_name() { xprop -id "$1" WM_ICON_NAME | grep -qF "= \"$2\""; }

for edition in "VQD_en:Velquard (en)" "Velquard:Velquard G.1"; do
  program=${edition%%:*} title=${edition#*:}
  VQD_LOCAL_IP=127.0.0.1 QT_QPA_PLATFORM=xcb "$bin/$program" > program.log 2>&1 & pids+=($!)
  wait_for 10 find_window "Velquard Config" || fail "$program: main window not shown"
  expect_icon_name "$win" "$title"
  expect_name "$win" "Velquard Config"
  kill "$!"; wait "$!" 2>/dev/null || true
  wait_for 10 eval '! find_window "Velquard Config"' || fail "$program did not end"
done

# The alibi reader on a port that does not exist: the default title.
printf 'Tarnet\r\nE2E\r\n1\r\n9600\r\n8\r\n0\r\n0\r\n' > KORAB.SYS
T47_COM1=$work/no-such-port QT_QPA_PLATFORM=xcb "$bin/T47_mem" > program.log 2>&1 & pids+=($!)
wait_for 10 find_window " Tarnet \[54\]" || fail "alibi main window not shown"
expect_icon_name "$win" "T47_mem"
kill "$!"; wait "$!" 2>/dev/null || true

# An unattended read-out: a record stored, then one whose monthly file is
# taken by a folder, so the run stops there with its error box up.
printf '%s\n' "000003301120261017000001.00kg0000.00  00042" \
              "000004171220261015000012.50kg0000.00  12345" > records
mkdir T47_1226.MEM
log=$work/scale.log
"$bin/simscale" --mode 0 --records records > scale.out 2> scale.log & pids+=($!)
wait_for 10 test -s scale.out || fail "simulated scale did not start"
T47_COM1=$(head -1 scale.out) QT_QPA_PLATFORM=xcb "$bin/T47_mem" /a > program.log 2>&1 & pids+=($!)
wait_for 10 find_window " Tarnet \[54\]" || fail "main window of the unattended run not shown"
wait_for 15 has_icon_name "$win" "T47_MEM 000003" || fail "icon name did not follow the record: $(xprop -id "$win" WM_ICON_NAME)"
expect_icon_name "$win" "T47_MEM 000003"
expect_name "$win" " Tarnet [54]"
echo "12 passed, 0 failed"
