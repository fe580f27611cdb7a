# Sourced by the demos and the end-to-end scripts: waits with a bound, and an
# X server of the caller's own. The caller keeps its background processes in
# the array pids and ends them when it ends.

# wait_for SECONDS COMMAND...: polls until the command succeeds; returns 1
# once SECONDS have passed without that.
wait_for() {
  local until=$((SECONDS + $1)); shift
  until "$@"; do ((SECONDS < until)) || return 1; sleep 0.1; done
}

# start_xvfb FOLDER: starts Xvfb and exports DISPLAY once it answers; returns
# 1 when it does not within 10 seconds.
# Xvfb picks a free display itself and names it once it listens: a number
# picked here could clash with another run's display on the same machine.
# -noreset: by default the server resets whenever its last client leaves (a
# probe, a program the script ends), and a program starting meanwhile could
# not connect or waited for ever on its connection.
# -r: no key repeat. On a loaded machine the gap between a synthetic key's
# press and its release can pass the repeat delay, and the program then gets
# the key again and again (Return runs Execute over and over).
start_xvfb() {
  Xvfb -displayfd 3 -noreset -r -screen 0 800x600x24 -nolisten tcp 3>"$1/display" >/dev/null 2>&1 & pids+=($!)
  wait_for 10 test -s "$1/display" || return 1
  export DISPLAY=:$(head -n 1 "$1/display")
  wait_for 10 xdotool getdisplaygeometry >/dev/null 2>&1
}

# clipboard_of WINDOW X Y: clicks the control at X,Y in the window, copies all
# of it and prints what the clipboard then holds. The selection goes again
# (End), so the next Return reaches the window, not a field's completion.
clipboard_of() {
  xdotool mousemove --window "$1" "$2" "$3" click 1
  xdotool key --window "$1" ctrl+a ctrl+c
  xclip -o -selection clipboard 2>/dev/null || true
  xdotool key --window "$1" End
}
