#!/usr/bin/env bash
# The real VQD_en in a real X window (Xvfb) against two simulated modules:
# the discovery finds both, "Execute" (Enter) sends the prefixed command to the
# module that answered last, and its reply stands in the response list. Then
# the German edition, Velquard: its menu opens the IP-settings window under its
# German caption, which asks the module for its settings. The window system
# gets each caption as it stands, with nothing appended, and the error box's
# title is the application title alone.
# Runs inside its own network namespace (see tests/CMakeLists.txt).
set -euo pipefail
source "$(dirname "$0")/xsession.sh"
log=$work/sim.log

"$bin/simmodule" > "$work/sim.log" 2>&1 & pids+=($!)
wait_for 10 grep -q "discovery on" "$work/sim.log" || fail "simulated modules did not start"

cd "$work"
VQD_LOCAL_IP=127.0.0.1 QT_QPA_PLATFORM=xcb "$bin/VQD_en" >"$work/tool.log" 2>&1 & pids+=($!)
wait_for 10 grep -q "127.0.0.255 <- 127.0.0.1:186  F0" "$work/sim.log" || fail "no discovery broadcast from port 186"
win=""
find_window() { win=$(xdotool search --onlyvisible --name "^Velquard Config$" 2>/dev/null | head -1); [[ -n $win ]]; }
wait_for 10 find_window || fail "main window not shown"
expect_name "$win" "Velquard Config"
# Both modules have answered once the IP field shows the one that answered last.
ip=""
read_ip() { ip=$(clipboard_of "$win" 120 50); [[ $ip == 127.0.0.3 ]]; }
wait_for 5 read_ip || fail "the IP field shows '$ip', not the module that answered last"

xdotool windowfocus --sync "$win"
xdotool key --window "$win" Return
wait_for 5 grep -q "127.0.0.3 <- 127.0.0.1:187  0501;F8" "$work/sim.log" \
  || fail "Execute did not reach the module that answered last"

read_response_list "$win"
[[ $shown == "F8 W01    12.345 kg" ]] || fail "response list shows '$shown'"

# A null address makes "Execute" fail: the error box is titled with the application title.
xdotool mousemove --window "$win" 120 50 click 1   # the IP field
xdotool key --window "$win" ctrl+a
xdotool type --window "$win" "0.0.0.0"
xdotool key --window "$win" Return
box=""
find_box() { box=$(xdotool search --name "^Velquard \\(en\\)$" 2>/dev/null | head -1); [[ -n $box ]]; }
wait_for 5 find_box || fail "no error box titled with the application title"
expect_name "$box" "Velquard (en)"

kill "${pids[2]}"; wait "${pids[2]}" 2>/dev/null || true
VQD_LOCAL_IP=127.0.0.1 QT_QPA_PLATFORM=xcb "$bin/Velquard" >"$work/tool-de.log" 2>&1 & pids+=($!)
wait_for 10 find_window || fail "German main window not shown"
expect_name "$win" "Velquard Config"
# With no window manager the focus went with the window of the tool just ended.
xdotool windowfocus --sync "$win"
xdotool mousemove --window "$win" 30 8 click 1   # the "Service" menu
# Its popup is then the program's only other window on the screen.
menu=""
find_menu() { menu=$(xdotool search --onlyvisible --class "^Velquard$" 2>/dev/null | grep -vx "$win" | head -1); [[ -n $menu ]]; }
wait_for 5 find_menu || fail "the Service menu did not open"
xdotool key a                                   # "IP &Adresse"
ipwin=""
find_ip_window() { ipwin=$(xdotool search --name "^IP-Adresse in Baugruppe ändern$" 2>/dev/null | head -1); [[ -n $ipwin ]]; }
wait_for 5 find_ip_window || fail "no IP-settings window with the German caption"
expect_name "$ipwin" "IP-Adresse in Baugruppe ändern"
wait_for 5 grep -q "127.0.0.3 <- 127.0.0.1:187  F6" "$work/sim.log" \
  || fail "the IP-settings window did not ask for the settings"
echo "9 passed, 0 failed"
