#!/usr/bin/env bash
# The installed programs as an ordinary user (uid 65534), as a technician runs
# them on a desktop. The install gives the service tool the right to bind ports
# 186 and 187: its discovery leaves from 186 and a command from 187, and the
# reply stands in the response list. A copy without that right shows the error
# box, and its discovery still goes out afterwards. The alibi memory reader's
# unattended read-out reaches the simulated scale's pty through the pty's
# group and stores the records in the user's folder.
# Runs inside its own network namespace (see tests/CMakeLists.txt).
set -euo pipefail
source "$(dirname "$0")/xsession.sh"
log=$work/install.log
[[ $(id -u) == 0 ]] || { echo "SKIP: needs root to install and to change user"; echo "0 passed, 0 failed"; exit 0; }
as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
# The user reaches the installed programs and works in a folder of its own.
chmod 755 "$work"
home=$work/home
mkdir "$home"
chown 65534:65534 "$home"
prefix=$work/prefix
cmake --install "${VQD_BIN_DIR:?}/.." --prefix "$prefix" > "$log" 2>&1
for program in VQD_en Velquard; do
  getcap "$prefix/bin/$program" | grep -q "cap_net_bind_service=ep" \
    || fail "the install did not give $program the right to bind ports below 1024"
done

log=$work/sim.log
"$bin/simmodule" > "$log" 2>&1 & pids+=($!)
wait_for 10 grep -q "discovery on" "$log" || fail "simulated modules did not start"
cd "$home"
HOME=$home VQD_LOCAL_IP=127.0.0.1 QT_QPA_PLATFORM=xcb "${as_user[@]}" "$prefix/bin/VQD_en" \
  > "$home/tool.log" 2>&1 & pids+=($!)
wait_for 10 grep -q "127.0.0.255 <- 127.0.0.1:186  F0" "$log" || fail "no discovery from port 186"
win=""
find_window() { win=$(xdotool search --name "^Velquard Config$" 2>/dev/null | head -1); [[ -n $win ]]; }
wait_for 10 find_window || fail "main window not shown"
sleep 0.5 # let both discovery replies arrive
xdotool windowfocus --sync "$win"
xdotool key --window "$win" Return
wait_for 5 grep -q "127.0.0.3 <- 127.0.0.1:187  0501;F8" "$log" || fail "no command from port 187"
read_response_list "$win"
[[ $shown == "F8 W01    12.345 kg" ]] || fail "response list shows '$shown'"
kill "${pids[2]}"; wait "${pids[2]}" 2>/dev/null || true

# The same program without the right (a copy carries no file capability).
mkdir "$work/plain"
cp "$prefix/bin/VQD_en" "$work/plain/VQD_en"
sent_before=$(wc -l < "$log")
HOME=$home VQD_LOCAL_IP=127.0.0.1 QT_QPA_PLATFORM=xcb "${as_user[@]}" "$work/plain/VQD_en" \
  > "$home/tool-plain.log" 2>&1 & pids+=($!)
box=""
find_box() { box=$(xdotool search --name "^Velquard \\(en\\)$" 2>/dev/null | head -1); [[ -n $box ]]; }
wait_for 10 find_box || fail "no error box for the refused port"
expect_name "$box" "Velquard (en)"
# Typed, not sent to the window: the box is gone before the key comes up.
xdotool windowfocus --sync "$box"
xdotool key Return
sent_since() { tail -n +"$((sent_before + 1))" "$log"; }
discovery_sent() { sent_since | grep -Eq "127.0.0.255 <- 127.0.0.1:[0-9]+  F0"; }
wait_for 10 discovery_sent || fail "no discovery after the box"
if sent_since | grep -q "127.0.0.1:186  F0"; then
  fail "the discovery left from port 186 without the right"
fi
kill "${pids[3]}"; wait "${pids[3]}" 2>/dev/null || true

# The alibi memory reader: the pty belongs to the group dialout, as a serial
# device does, and the user is in that group.
log=$work/scale.log
printf 'Tarnet\r\nE2E\r\n1\r\n9600\r\n8\r\n0\r\n0\r\n' > KORAB.SYS
chown 65534:65534 KORAB.SYS
printf '%s\n' "000003301120261017000001.00kg0000.00  00042" > "$work/records"
"$bin/simscale" --mode 0 --records "$work/records" > "$work/scale.out" 2> "$log" & pids+=($!)
has_pty() { [[ -s $work/scale.out ]]; }
wait_for 10 has_pty || fail "simulated scale did not start"
pty=$(head -1 "$work/scale.out")
chgrp dialout "$pty"
chmod 660 "$pty"
status=0
HOME=$home T47_COM1=$pty QT_QPA_PLATFORM=xcb timeout 20 \
  setpriv --reuid=65534 --regid=65534 --groups=dialout "$prefix/bin/T47_mem" /a \
  > "$home/alibi.log" 2>&1 || status=$?
((status == 0)) || fail "the unattended read-out ended with $status (124: it did not end)"
[[ $(stat -c %u T47_1126.MEM 2>/dev/null) == 65534 ]] || fail "the record was not stored by the user"
grep -q "000003301120261017000001.00kg0000.00  00042" T47_1126.MEM || fail "the record file holds $(cat T47_1126.MEM)"
echo "9 passed, 0 failed"
