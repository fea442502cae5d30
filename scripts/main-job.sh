#!/usr/bin/env bash
# The main job: one complete test run of the recorder against the local Brindle service, on a
# private real machine.
#
# It sets the machine up and builds the release preset (scripts/setup.sh release), starts
# brindle-service (its test site moving on by itself every few seconds) and the FTP server on free
# ports of 127.0.0.1, and a private real machine (scripts/real-machine.sh): its own X server with a
# window manager, its own sound server whose microphone hears a spoken think-aloud, and Chromium as
# the default web browser, mapping the service's hosts to the local service. It writes a run folder
# (run/ in the checkout) with Orvell.cfg, the status text files and a machine profile that takes
# the browser, the screen, the sound and the recorder from the real machine and points the service
# hosts at the two servers, and runs orvell with the screen view and a tester script: the setup
# wizard (the level check on the spoken voice, the test recording and its playback through the
# sound server), a recording while the site moves on, the movie finished, the uploads waited for,
# exit.
#
# The report tells what the service received (names, sizes, byte sums checked against the movie's
# logged checksum), the notifications in the order they came and where the log is
# (tools/main-job-report.py); then the screenshots of the wizard's pages and the bar
# (RUN_DIR/screens/), the movie exported by orvell-movie to RUN_DIR/<job>.webm with its contact
# sheet and streams, the share of the site's header colour at mid-movie and the loudness of the
# recorded voice and of what the speakers played (tools/main-job-movie-report.py).
#
#   scripts/main-job.sh                          everything, from a fresh machine
#   ORVELL_BUILD=build/debug scripts/main-job.sh  use a build that exists (no set-up, no build)
#   RUN_DIR=/tmp/run RECORD_SECONDS=8 ...         another run folder, a longer recording
#   SITE_ADVANCE=5 ...                           seconds before the site's pages move on (default 3)
#   WIZARD_TESTER=FILE ...                       other steps through the setup wizard
#   scripts/main-job.sh --simulated              the same run on the simulated computer, headless
#                                                (no X server, sound server or browser needed)
#
# RUN_DIR is cleared only when it is a run folder this script made (marker file) or is empty;
# anything else is left alone and the script stops with status 2.
#
# Exit status: 0 when the run ended as it should and the files arrived intact (and, on the real
# machine, the movie holds the site and the voice and the screenshots were taken), else non-zero.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)

say() { echo "main-job: $*" >&2; }

mode=real
for arg in "$@"; do
  case "$arg" in
    --simulated) mode=simulated ;;
    --real) mode=real ;;
    *) say "unknown option $arg (--simulated or --real)"; exit 2 ;;
  esac
done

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
[ "$mode" = real ] && record_seconds=${RECORD_SECONDS:-9}
site_advance=${SITE_ADVANCE:-3}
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
if [ "$mode" = real ]; then
  # A window manager keeps the bar above the browser (always on top) and gives the focus.
  export REAL_MACHINE_WM=${REAL_MACHINE_WM-openbox}
  . scripts/real-machine.sh
  # The servers go first, then the machine.
  trap 'stop_servers; real_machine_stop' EXIT
fi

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
service_options=()
[ "$mode" = real ] && service_options=(--site-advance "$site_advance")
"$build/service/brindle-service" --root "$run/service" "${service_options[@]}" > "$run/service.out" 2> "$run/service.err" &
service_pid=$!
/usr/bin/python3 tools/brindle-ftp-server.py --root "$run/ftp" > "$run/ftp.out" 2> "$run/ftp.err" &
ftp_pid=$!
http_port=$(wait_for_port "$run/service.out" brindle-service)
ftp_port=$(wait_for_port "$run/ftp.out" "the FTP server")
say "brindle-service on 127.0.0.1:$http_port, FTP server on 127.0.0.1:$ftp_port"
if [ "$mode" = real ]; then
  say "starting the private real machine in $run/machine"
  real_machine_start "$run/machine" \
    "MAP www.brindle.example 127.0.0.1:$http_port,MAP videos.brindle.example 127.0.0.1:$http_port,MAP info.brindle.example 127.0.0.1:$http_port"
  real_machine_say_what_runs
fi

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
if [ "$mode" = real ]; then
  # A spoken voice pauses between words: the level check listens for three seconds, not one.
  sed -i 's/^SampleCount = 10$/SampleCount = 30/' "$run/work/Orvell.cfg"
fi
# The real run takes every part the real machine can answer from it ("system"); the hosts stay
# mapped to the local servers.
system_parts=""
[ "$mode" = real ] && system_parts='"classesRoot": "system", "screen": "system", "sound": "system", "components": "system",'
cat > "$run/machine.json" <<JSON
{
  $system_parts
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
timer() { printf '%02d:%02d' $(($1 / 60)) $(($1 % 60)); }
record_until=$(timer "$record_seconds")
record_half=$(timer $((record_seconds / 2)))
# The real run takes a screenshot of each wizard page and of the bar's states (RUN_DIR/screens/),
# numbered in the order taken; the simulated run leaves a comment in their place.
shots=0
shot() {
  if [ "$mode" = real ]; then
    shots=$((shots + 1))
    printf 'screenshot %s/screens/%02d-%s.png' "$run" "$shots" "$1"
  else
    printf '# screenshot %s' "$1"
  fi
}
if [ "$mode" = real ]; then
  mkdir -p "$run/screens"
  steps=""
  while IFS= read -r line; do
    steps+="$line"$'\n'
    if [[ "$line" =~ ^wait-for\ page\ ([0-9]+) ]]; then
      shot "wizard-page-${BASH_REMATCH[1]}" > "$run/.shot"
      steps+="$(cat "$run/.shot")"$'\n'
    fi
  done <<< "$wizard_steps"
  wizard_steps=$steps
fi
{
  echo "# One test run: record for a few seconds, finish the movie, wait for the uploads, exit."
  echo "$wizard_steps"
  echo "# The job's first step is on the bar: record until the timer shows the recorded time."
  echo "wait-for text Vorevu Vuvuradi"
  shot bar-ready-to-record; echo
  echo "click 109"
  echo "wait-for text $record_half"
  shot bar-recording; echo
  echo "wait-for text $record_until"
  echo "click 111"
  echo '# "Are you really done recording?"'
  shot bar-are-you-done; echo
  echo "click ButtonOK"
  shot bar-movie-done; echo
  echo "wait-for text Your file uploaded successfully!"
  shot bar-uploaded; echo
  echo "click 1064"
} > "$run/test-run.tester"
rm -f "$run/.shot"

say "running orvell in $run/work (recording for ${record_seconds}s after the countdown)"
status=0
if [ "$mode" = real ]; then
  # What the speakers play (the playback of the wizard's test recording) is kept for the report.
  parec --device=speakers.monitor --format=s16le --rate=16000 --channels=1 > "$run/speakers.raw" 2> /dev/null &
  speakers_pid=$!
  # The run's own XDG folders (the default browser), display and sound server stay in force.
  (cd "$run/work" && env -u XDG_DOCUMENTS_DIR HOME="$run/home" \
    "$build/orvell" --view screen --tester "$run/test-run.tester" --tester-timeout 60 --machine "$run/machine.json") \
    > "$run/console.log" 2> >(tee "$run/tester.log" | grep --line-buffered -v -e '^\[[0-9:/.]*ERROR' | sed -u 's/^/  orvell: /' >&2) || status=$?
else
  (cd "$run/work" && env -u XDG_CONFIG_HOME -u XDG_DOCUMENTS_DIR HOME="$run/home" \
    "$build/orvell" --tester "$run/test-run.tester" --tester-timeout 120 --machine "$run/machine.json") \
    > "$run/console.log" 2> >(tee "$run/tester.log" | sed -u 's/^/  orvell: /' >&2) || status=$?
fi
stop_servers
if [ "$mode" = real ]; then
  kill -TERM "$speakers_pid" 2> /dev/null || true
  wait "$speakers_pid" 2> /dev/null || true
  real_machine_stop
fi
say "orvell ended with status $status"

log="$run/home/Documents/Brindle/brindle.log"
report=0
/usr/bin/python3 tools/main-job-report.py "$run" "$log" || report=$?
say "console output: $run/console.log; what the tester saw: $run/tester.log"

if [ "$mode" = real ]; then
  # The movie as it arrived, exported to WebM with its contact sheet, then what it shows and says.
  movie=$(ls "$run/service/uploadsink/"*.fbr "$run/service/Uploads/"*.fbr "$run/ftp/RawFiles/"*.fbr 2>/dev/null | head -n 1 || true)
  if [ -n "$movie" ]; then
    job=$(basename "$movie" .fbr)
    say "exporting $movie to $run/$job.webm"
    "$build/tools/orvell-movie" export "$movie" "$run/$job.webm" > "$run/movie-export.log" 2>&1 || report=1
    "$build/tools/orvell-movie" sheet "$movie" "$run/$job-contact-sheet.png" >> "$run/movie-export.log" 2>&1 || report=1
  fi
  movie_report=0
  /usr/bin/python3 tools/main-job-movie-report.py "$run" || movie_report=$?
  [ "$movie_report" -ne 0 ] && report=$movie_report
fi
if [ "$status" -ne 0 ]; then exit "$status"; fi
exit "$report"
