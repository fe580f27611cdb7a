#!/usr/bin/env bash
# Unattended read-outs started side by side on one display with no window
# manager, round after round: three T47_mem /a at once, each against its own
# simulated scale, while they contend for the focus (which one gets it, and
# whether, varies). Each must read its scale out, store both records and end
# by itself: the read-out starts as the main window is first shown, focused
# or not.
# Runs inside its own network namespace (see tests/CMakeLists.txt).
set -euo pipefail
source "$(dirname "$0")/xsession.sh"

rounds=${VQD_ROUNDS:-30}
printf '%s\n' "000003301120261017000001.00kg0000.00  00042" \
              "000004171120261015000012.50kg0000.00  12345" > "$work/records"
for ((round = 1; round <= rounds; round++)); do
  programs=()
  for run in 1 2 3; do
    dir=$work/r$round-$run
    mkdir "$dir"
    printf 'Tarnet\r\nE2E\r\n1\r\n9600\r\n8\r\n0\r\n0\r\n' > "$dir/KORAB.SYS"
    "$bin/simscale" --mode 0 --records "$work/records" --quit-after-close \
      > "$dir/scale.out" 2> "$dir/scale.log" & pids+=($!)
  done
  for run in 1 2 3; do
    dir=$work/r$round-$run
    log=$dir/scale.log
    wait_for 10 test -s "$dir/scale.out" || fail "round $round: simulated scale $run did not start"
  done
  for run in 1 2 3; do
    dir=$work/r$round-$run
    (cd "$dir" && T47_COM1=$(head -1 scale.out) QT_QPA_PLATFORM=xcb exec "$bin/T47_mem" /a \
       > program.log 2>&1) & programs+=($!) pids+=($!)
  done
  for run in 1 2 3; do
    dir=$work/r$round-$run
    log=$dir/program.log
    pid=${programs[run - 1]}
    wait_for 20 eval "! kill -0 $pid 2>/dev/null" || fail "round $round: run $run did not end ($(wc -c < "$dir/T47_1126.MEM" 2>/dev/null || echo no) bytes stored)"
    lines=$(grep -c . "$dir/T47_1126.MEM" 2>/dev/null || true)
    [[ $lines == 2 ]] || fail "round $round: run $run stored ${lines:-no} records"
  done
done
echo "$((rounds * 3)) passed, 0 failed"
