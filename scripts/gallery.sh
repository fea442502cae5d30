#!/usr/bin/env bash
# The gallery: the program's windows on a screen, one picture per state. Starts an X server of its
# own (Xvfb) with a window manager (openbox), the local Brindle service on a free port, and runs
# orvell with the screen view through the setup wizard and the bar's states (the first step,
# recording, Movie Done, the upload, the message box on closing it), saving one screenshot per page or
# state into a folder. Look at the pictures: this is how a person sees the program.
#
#   scripts/gallery.sh [FOLDER]             (default: gallery/ in the checkout)
#   ORVELL_BUILD=build/release scripts/gallery.sh
#
# Needs a build of orvell and brindle-service (ORVELL_BUILD, default build/debug) and the packages
# xvfb, openbox and x11-utils. Exit status: orvell's.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
build=$(cd "${ORVELL_BUILD:-build/debug}" && pwd)
out=$(mkdir -p "${1:-gallery}" && cd "${1:-gallery}" && pwd)
say() { echo "gallery: $*" >&2; }

run=$(mktemp -d /tmp/orvell-gallery.XXXXXX)
mkdir -p "$run/home" "$run/work" "$run/service"
pids=()
. scripts/real-machine.sh
cleanup() {
  # Only what this script started, by process id, the last started first.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill -TERM "${pids[$i]}" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  real_machine_stop
  rm -rf "$run"
}
trap cleanup EXIT

# An X server of its own with a window manager. Its size is the screen of the built-in simulated
# computer, for which the program places its windows.
REAL_MACHINE_SCREEN=1920x1080x24 REAL_MACHINE_WM=openbox real_machine_start_x "$run"
say "X server on $DISPLAY"

# The upload sink answers slowly, so that the upload is still running when the bar is closed.
echo '{"/uploadsink/UploadSink.aspx": [{"delayMs": 1500, "times": 40}]}' > "$run/faults.json"
"$build/service/brindle-service" --listen 127.0.0.1:0 --root "$run/service" --faults "$run/faults.json" \
  > "$run/service.out" 2> "$run/service.err" &
pids+=($!)
for _ in $(seq 200); do grep -q "listening on" "$run/service.out" 2>/dev/null && break; sleep 0.05; done
port=$(sed -n 's/.*listening on [0-9.]*:\([0-9]*\).*/\1/p' "$run/service.out" | head -n 1)
say "brindle-service on 127.0.0.1:$port"

cp data/*.rtf "$run/work/"
cat > "$run/work/Orvell.cfg" <<CFG
[misc]
MinMovieTime = 1
MaxAudioTestTime = 2
[audio]
SampleInterval = 250
SampleCount = 10
ShowSoundDialog = true
[uploadsink]
RetryCount = 1
RetryDelay = 1
ProtocolSwitchDelay = 1
[upload]
FTPUploadTimeout = 2
FTPTrialTimeout = 200
[logging]
UploadDiagLogs = false
CFG
cat > "$run/machine.json" <<JSON
{"hosts": {"www.brindle.example": "127.0.0.1:$port", "videos.brindle.example": "127.0.0.1:$port",
           "info.brindle.example": "127.0.0.1:$port", "tvr.brindle.example": "127.0.0.1:$port"}}
JSON
cat > "$run/gallery.tester" <<SCRIPT
wait-for page 107
screenshot $out/01-wizard-107-microphone.png
click Continue_BLWizardDlg
wait-for page 187
screenshot $out/02-wizard-187-sound-check.png
click Continue_BLWizardDlg
wait-for text Recording level
screenshot $out/02b-recording-level-dialog.png
wait-for page 199
screenshot $out/03-wizard-199.png
click Continue_BLWizardDlg
wait-for page 201
screenshot $out/04-wizard-201.png
click Continue_BLWizardDlg
wait-for page 202
screenshot $out/05-wizard-202.png
click Continue_BLWizardDlg
wait-for page 108
type username tester@brindle.example
screenshot $out/06-wizard-108-email.png
click Continue_BLWizardDlg
wait-for text Vorevu Vuvuradi
screenshot $out/07-bar-first-step.png
click 109
sleep 0.3
screenshot $out/08-bar-countdown-5.png
sleep 2.2
screenshot $out/09-bar-countdown-small.png
wait-for text 00:01
screenshot $out/10-bar-recording.png
click 110
screenshot $out/11-bar-paused-blinking-a.png
sleep 0.3
screenshot $out/12-bar-paused-blinking-b.png
sleep 0.3
screenshot $out/12-bar-paused-blinking-c.png
click 111
wait-for page 211
screenshot $out/13-movie-done.png
click ButtonOK
wait-for text upload
screenshot $out/14-bar-upload.png
wait-for text JobReview.aspx?JobID=20417 - Browser
close
close
wait-for text Your recording is still uploading.
screenshot $out/15-message-box-still-uploading.png
answer yes
SCRIPT

say "running orvell --view screen; pictures go to $out"
status=0
(cd "$run/work" && HOME="$run/home" "$build/orvell" --view screen --machine "$run/machine.json" \
   --tester "$run/gallery.tester" --tester-timeout 30 > "$run/console.txt" 2> "$run/view.txt") || status=$?
grep -v '^  \*\|^$' "$run/view.txt" | grep -v "^desktop: " >&2 || true
ls -1 "$out" >&2
exit "$status"
