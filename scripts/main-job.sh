#!/usr/bin/env bash
# The main job: one complete test run of the recorder against the local Brindle service.
#
# It sets the machine up and builds the release preset (scripts/setup.sh release), starts
# brindle-service and the FTP server on free ports of 127.0.0.1, writes a run folder (run/ in the
# checkout) with Orvell.cfg, the status text files and a machine profile whose "hosts" point the
# service hosts at the two servers, and runs orvell headless with a tester script: it records for
# a few seconds, finishes the movie, waits until the movie and the log have been uploaded, and
# exits. Then it reports what the service received (names, sizes, byte sums checked against the
# movie's logged checksum), the notifications in the order they came, and where the log is
# (tools/main-job-report.py).
#
#   scripts/main-job.sh                          everything, from a fresh machine
#   ORVELL_BUILD=build/debug scripts/main-job.sh  use a build that exists (no set-up, no build)
#   RUN_DIR=/tmp/run RECORD_SECONDS=8 ...         another run folder, a longer recording
#   WIZARD_TESTER=FILE ...                       other steps through the setup wizard
#
# RUN_DIR is cleared only when it is a run folder this script made (marker file) or is empty;
# anything else is left alone and the script stops with status 2.
#
# Exit status: 0 when the run ended as it should and the files arrived intact, else non-zero.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)

say() { echo "main-job: $*" >&2; }

if [ -n "${ORVELL_BUILD:-}" ]; then
  build=$(cd "$ORVELL_BUILD" && pwd)
else
  say "setting up and building (scripts/setup.sh release)"
  scripts/setup.sh release
  build="$top/build/release"
fi
for binary in "$build/orvell" "$build/service/brindle-service"; do
  [ -x "$binary" ] || { say "missing $binary"; exit 2; }
done

run=${RUN_DIR:-$top/run}
record_seconds=${RECORD_SECONDS:-4}
case "$record_seconds" in ''|*[!0-9]*) say "RECORD_SECONDS must be a whole number of seconds"; exit 2 ;; esac
# A run folder this script made carries a marker file; only such a folder (or an empty or missing
# one) is cleared for the new run, never a folder that RUN_DIR happens to name.
marker=".orvell-main-job-run"
if [ -e "$run" ] && [ ! -d "$run" ]; then
  say "RUN_DIR $run is not a folder; not touched"
  exit 2
fi
if [ -d "$run" ] && [ -n "$(ls -A "$run")" ]; then
  if [ ! -f "$run/$marker" ]; then
    say "RUN_DIR $run is not empty and is no run folder of this script (no $marker); not touched"
    exit 2
  fi
  rm -rf "$run"
fi
mkdir -p "$run/home" "$run/work" "$run/service" "$run/ftp"
echo "run folder of scripts/main-job.sh; removed and made again by its next run" > "$run/$marker"
run=$(cd "$run" && pwd)

service_pid=""
ftp_pid=""
stop_servers() {
  # Only the two servers this script started, by their process ids.
  for pid in $service_pid $ftp_pid; do
    kill -TERM "$pid" 2>/dev/null || true
  done
  for pid in $service_pid $ftp_pid; do
    wait "$pid" 2>/dev/null || true
  done
  service_pid=""
  ftp_pid=""
}
trap stop_servers EXIT

# Starts a server that prints "... listening on ADDRESS:PORT" and echoes the port; gives up after
# 20 seconds.
wait_for_port() {
  local file=$1 name=$2 waited=0
  while ! grep -q "listening on" "$file" 2>/dev/null; do
    sleep 0.1
    waited=$((waited + 1))
    if [ "$waited" -ge 200 ]; then
      say "$name did not start; its output:"
      cat "$file" >&2
      exit 2
    fi
  done
  sed -n 's/.*listening on [0-9.]*:\([0-9]*\).*/\1/p' "$file" | head -n 1
}

say "starting brindle-service and the FTP server"
"$build/service/brindle-service" --root "$run/service" > "$run/service.out" 2> "$run/service.err" &
service_pid=$!
/usr/bin/python3 tools/brindle-ftp-server.py --root "$run/ftp" > "$run/ftp.out" 2> "$run/ftp.err" &
ftp_pid=$!
http_port=$(wait_for_port "$run/service.out" brindle-service)
ftp_port=$(wait_for_port "$run/ftp.out" "the FTP server")
say "brindle-service on 127.0.0.1:$http_port, FTP server on 127.0.0.1:$ftp_port"

# The run folder: configuration, status texts, machine profile, tester script.
cp data/*.rtf "$run/work/"
cat > "$run/work/Orvell.cfg" <<CFG
; The main job's run: the service's default hosts, reached through the machine profile's host map.
[misc]
MinMovieTime = 1
ShowIntroDialog = false
MaxAudioTestTime = 2
[audio]
SampleInterval = 100
SampleCount = 10
[uploadsink]
RetryCount = 2
RetryDelay = 1
ProtocolSwitchDelay = 2
[upload]
FTPUploadTimeout = 10
FTPTrialTimeout = 500
[logging]
RetryCountDiagLog = 1
RetryDelayDiagLog = 1
CFG
cat > "$run/machine.json" <<JSON
{
  "hosts": {
    "www.brindle.example": "127.0.0.1:$http_port",
    "videos.brindle.example:80": "127.0.0.1:$http_port",
    "videos.brindle.example:21": "127.0.0.1:$ftp_port",
    "info.brindle.example": "127.0.0.1:$http_port",
    "tvr.brindle.example": "127.0.0.1:$http_port"
  }
}
JSON
# The setup wizard's part of the tester script: scripts/wizard.tester (the end-to-end tests walk
# the same steps), or WIZARD_TESTER with other steps (scripts/main-job-phone.sh: the tester has no
# microphone and records by telephone).
wizard_steps=$(cat "${WIZARD_TESTER:-scripts/wizard.tester}")
# The recording timer shows the recorded time as MM:SS once the countdown is over.
record_until=$(printf '%02d:%02d' $((record_seconds / 60)) $((record_seconds % 60)))
cat > "$run/test-run.tester" <<SCRIPT
# One test run: record for a few seconds, finish the movie, wait for the uploads, exit.
$wizard_steps
# The job's first step is on the bar: record until the timer shows the recorded time.
wait-for text Vorevu Vuvuradi
click 109
wait-for text $record_until
click 111
# "Are you really done recording?"
click ButtonOK
wait-for text Your file uploaded successfully!
click 1064
SCRIPT

say "running orvell in $run/work (recording for ${record_seconds}s after the countdown)"
status=0
(cd "$run/work" && env -u XDG_CONFIG_HOME -u XDG_DOCUMENTS_DIR HOME="$run/home" \
  "$build/orvell" --tester "$run/test-run.tester" --tester-timeout 120 --machine "$run/machine.json") \
  > "$run/console.log" 2> >(tee "$run/tester.log" | sed -u 's/^/  orvell: /' >&2) || status=$?
stop_servers
say "orvell ended with status $status"

log="$run/home/Documents/Brindle/brindle.log"
report=0
/usr/bin/python3 tools/main-job-report.py "$run" "$log" || report=$?
say "console output: $run/console.log; what the tester saw: $run/tester.log"
if [ "$status" -ne 0 ]; then exit "$status"; fi
exit "$report"
