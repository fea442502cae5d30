#!/usr/bin/env bash
# Figures of the screen view, on an X server of its own (Xvfb with openbox): how long after the
# start the bar's window and the wizard's first page are drawn, the peak memory of the program with
# its web engine processes, and the processor time it takes while idle on page 107. Reports only;
# it judges nothing.
#
#   scripts/screen-figures.sh [RUNS]      (default 3; ORVELL_BUILD, default build/debug)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${ORVELL_BUILD:-build/debug}" && pwd)
runs=${1:-3}
run=$(mktemp -d /tmp/orvell-figures.XXXXXX)
. scripts/real-machine.sh
cleanup() {
  real_machine_stop
  rm -rf "$run"
}
trap cleanup EXIT
# An X server of its own (the simulated computer's screen size) with a window manager.
REAL_MACHINE_SCREEN=1920x1080x24 REAL_MACHINE_WM=openbox real_machine_start_x "$run"
mkdir -p "$run/work" "$run/home"
cp data/*.rtf "$run/work/"
printf '[logging]\nUploadDiagLogs=false\n' > "$run/work/Orvell.cfg"
# Page 107 stays up for the idle measurement, then the wizard is closed.
printf 'wait-for page 107\nsleep 25\nclose\n' > "$run/idle.tester"

# The resident memory of PID and its descendants, in KiB.
tree_rss() {
  local total=0 pid
  for pid in $(ps -o pid= --ppid "$1" 2>/dev/null) ; do total=$((total + $(tree_rss "$pid"))); done
  echo $((total + $(ps -o rss= -p "$1" 2>/dev/null || echo 0)))
}
# Processor ticks (user + system) of the program's own process (its UI thread waits in the view's
# event pump; the web engine's renderer processes are not counted).
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

hz=$(getconf CLK_TCK)
for n in $(seq "$runs"); do
  start=$(date +%s%3N)
  (cd "$run/work" && HOME="$run/home" ORVELL_SCREEN_TIMING=1 exec "$build/orvell" --view screen --machine simulated \
     --tester "$run/idle.tester" > /dev/null 2> "$run/view.txt") &
  pid=$!
  peak=0
  while ! grep -q "drawn page 107" "$run/view.txt" 2>/dev/null; do
    rss=$(tree_rss "$pid"); [ "$rss" -gt "$peak" ] && peak=$rss
    sleep 0.1
  done
  sleep 2  # settle after the first page
  before=$(ticks "$pid"); t0=$(date +%s%3N)
  for _ in $(seq 8); do rss=$(tree_rss "$pid"); [ "$rss" -gt "$peak" ] && peak=$rss; sleep 1; done
  after=$(ticks "$pid"); t1=$(date +%s%3N)
  wait "$pid" || true
  bar=$(sed -n 's/^screen: \([0-9]*\) drawn window "Vorevu.*/\1/p' "$run/view.txt" | head -n 1)
  starting=$(sed -n 's/^screen: \([0-9]*\) view starting.*/\1/p' "$run/view.txt" | head -n 1)
  started=$(sed -n 's/^screen: \([0-9]*\) view started.*/\1/p' "$run/view.txt" | head -n 1)
  page=$(sed -n 's/^screen: \([0-9]*\) drawn page 107.*/\1/p' "$run/view.txt" | head -n 1)
  idle_ms=$(( (after - before) * 1000 / hz ))
  echo "run $n: bar drawn $((bar - start)) ms after start (the view begins at $((starting - start)) ms," \
       "the toolkit is up at $((started - start)) ms), page 107 drawn $((page - start)) ms after start," \
       "peak memory $((peak / 1024)) MiB (program and web engine processes)," \
       "the program's idle processor time ${idle_ms} ms in $((t1 - t0)) ms"
done
