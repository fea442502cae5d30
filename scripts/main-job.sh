#!/usr/bin/env bash
# The main job: sets the machine up if needed, builds, and runs the recorder headless with the
# built-in machine profile and a tester script, in a run folder of its own (run/ in the checkout,
# with its own home directory so the tester's documents folder and registry are the run's).
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
scripts/setup.sh release

run="$top/run"
mkdir -p "$run/home" "$run/work"
cat > "$run/close-main-window.tester" <<'SCRIPT'
# Wait for the recorder's bar, then close it by its close box.
wait-for text Vorevu Vuvuradi
close
SCRIPT

echo "main-job: starting orvell in $run/work" >&2
status=0
(cd "$run/work" && HOME="$run/home" XDG_CONFIG_HOME= XDG_DOCUMENTS_DIR= \
  "$top/build/release/orvell" --tester "$run/close-main-window.tester") > "$run/console.log" || status=$?

log="$run/home/Documents/Brindle/brindle.log"
echo "main-job: orvell ended with status $status" >&2
echo "main-job: console output: $run/console.log" >&2
echo "main-job: log file: $log"
exit "$status"
