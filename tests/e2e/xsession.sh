# Sourced by the end-to-end scripts: a work folder and background processes
# that go when the script ends, waits with a bound, a display of the
# script's own (Xvfb), and the names its windows get there. $log names the
# file that a failure shows.
bin=${VQD_BIN_DIR:?}
source "${VQD_SOURCE_DIR:?}/scripts/waits.sh"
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
# expect_name WINDOW NAME: the name the window manager shows (_NET_WM_NAME),
# which xdotool's search --name does not look at.
expect_name() {
  local name; name=$(xdotool getwindowname "$1")
  [[ $name == "$2" ]] || fail "window named '$name', not '$2'"
}

# read_response_list WINDOW: what the service tool's response list shows, in
# $shown, copied through the clipboard.
read_response_list() {
  local win=$1
  shown=""
  read_list() { shown=$(clipboard_of "$win" 150 340); [[ -n $shown ]]; }
  wait_for 5 read_list || fail "response list could not be read"
}

start_xvfb "$work" || fail "Xvfb did not start"
