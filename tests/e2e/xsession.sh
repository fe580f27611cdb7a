# Sourced by the end-to-end scripts: a work folder and background processes
# that go when the script ends, waits with a bound, a display of the
# script's own (Xvfb), and the names its windows get there. $log names the
# file that a failure shows.
bin=${VQD_BIN_DIR:?}
# The X server's socket folder is the run's own (a mount namespace with a
# tmpfs there): X servers of runs side by side all take display 0 and would
# otherwise replace and remove each other's socket in the one shared folder.
if [[ ${VQD_X_PRIVATE:-} != 1 ]] && [[ $(id -u) == 0 ]] && command -v unshare >/dev/null; then
  mkdir -p /tmp/.X11-unix
  VQD_X_PRIVATE=1 exec unshare -m --propagation private \
    bash -c 'mount -t tmpfs -o mode=1777 none /tmp/.X11-unix && exec bash "$0" "$@"' "$0" "$@"
fi
work=$(mktemp -d)
log=/dev/null
pids=()
cleanup() { kill "${pids[@]}" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

fail() { echo "FAIL: $*"; echo "--- $(basename "$log")"; cat "$log" 2>/dev/null || true; echo "0 passed, 1 failed"; exit 1; }
# wait_for SECONDS COMMAND...: polls until the command succeeds.
wait_for() {
  local until=$((SECONDS + $1)); shift
  until "$@"; do ((SECONDS < until)) || return 1; sleep 0.1; done
}
# expect_name WINDOW NAME: the name the window manager shows (_NET_WM_NAME),
# which xdotool's search --name does not look at.
expect_name() {
  local name; name=$(xdotool getwindowname "$1")
  [[ $name == "$2" ]] || fail "window named '$name', not '$2'"
}

# read_response_list WINDOW: what the service tool's response list shows, in
# $shown, copied through the clipboard.
read_response_list() {
  xdotool mousemove --window "$1" 150 340 click 1
  xdotool key --window "$1" ctrl+a ctrl+c
  shown=""
  clipboard() { shown=$(xclip -o -selection clipboard 2>/dev/null || true); [[ -n $shown ]]; }
  wait_for 5 clipboard || fail "response list could not be read"
}

# Xvfb picks a free display itself and names it once it listens: a number
# picked here could clash with another run's display on the same machine.
# -noreset: by default the server resets whenever its last client leaves (a
# probe, a program the script ends), and a program starting meanwhile could
# not connect or waited for ever on its connection.
# -ardelay: no key repeats. xdotool presses and releases a key in two steps;
# on a loaded machine it can stall between them for longer than the usual
# 660 ms, and the server then typed the key again and again (a menu letter
# that also names buttons: a window opened, then commands went out unasked).
Xvfb -displayfd 3 -noreset -ardelay 60000 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 & pids+=($!)
wait_for 10 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=:$(head -n 1 "$work/display")
wait_for 10 xdotool getdisplaygeometry >/dev/null 2>&1 || fail "Xvfb did not start"
