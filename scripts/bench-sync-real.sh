#!/usr/bin/env bash
# Sound and pictures of a real recording: a private X server and a private sound server; Chromium
# shows a page that flashes a white square every two seconds and the sound server plays a 1 kHz
# beep at the same moments; the real recorder records the screen and the sound server's default source (the monitor
# of the speakers the beeps play into) for SECONDS_TO_RECORD seconds; the movie is exported and
# the offset between beep and flash is measured at the first and at the last flash of the decoded
# export. The microphone is the speakers' monitor remapped as a source of its own (the sound
# adapter offers no monitors as microphones). Prints figures; never fails on one.
#
#   ORVELL_BUILD=build/release SECONDS_TO_RECORD=300 KIND=webm scripts/bench-sync-real.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${ORVELL_BUILD:-build/release}" && pwd)
seconds=${SECONDS_TO_RECORD:-300}
kind=${KIND:-webm}
work=$(mktemp -d /tmp/orvell-bench-sync.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

# Both on the machine's clock: the page flashes at every even second of it, and the beeps are a
# sound file (200 ms of 1 kHz every 2 s) started at an even second, played by the sound server,
# whose null sink runs on the same clock. (A page's own audio drifts with the browser's load.)
cat > "$work/flash.html" <<'PAGE'
<html><head><title>Flash</title></head>
<body style="margin:0;background:black">
<div id="square" style="position:absolute;left:660px;top:240px;width:600px;height:600px;background:white;display:none"></div>
<script>
const square = document.getElementById('square');
function next() {
  setTimeout(() => {
    square.style.display = 'block';
    setTimeout(() => { square.style.display = 'none'; }, 200);
    next();
  }, 2000 - Date.now() % 2000);
}
next();
</script></body></html>
PAGE
sox -n -r 48000 -c 1 -b 16 "$work/beeps.wav" synth 0.2 sine 1000 vol 0.5 pad 0 1.8 repeat $((seconds / 2 + 5))

# The sound server: speakers that Chromium plays into, and a microphone that hears them.
mkdir -p "$work/run"
export XDG_RUNTIME_DIR=$work/run PULSE_SERVER=unix:$work/run/native
HOME=$work pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no --system=false \
  -L "module-native-protocol-unix socket=$work/run/native auth-anonymous=1" \
  -L "module-null-sink sink_name=speakers sink_properties=device.description=TestSpeakers" \
  -L "module-remap-source master=speakers.monitor source_name=mic source_properties=device.description=TestMicrophone" \
  -L "module-always-sink" > "$work/pulse.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl set-default-sink speakers
pactl set-default-source mic

Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3> "$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"

chromium --no-sandbox --disable-gpu --no-first-run --user-data-dir="$work/profile" --kiosk \
  --window-position=0,0 --window-size=1920,1080 \
  "file://$work/flash.html" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do xdotool search --name "Flash" >/dev/null 2>&1 && break; sleep 0.2; done
sleep 3

uptime
echo "bench-sync-real: recording $DISPLAY and the sound server for $seconds s" >&2
"$build/tests/capture/orvell-capture-bench" "$DISPLAY" "$seconds" 10 "$work/sync.fbr" sound > "$work/recorder.txt" &
recorder=$!
python3 -c 'import time; time.sleep(2 - time.time() % 2)'
paplay --device=speakers "$work/beeps.wav" &
pids+=($!)
wait "$recorder"
sed 's/^/  /' "$work/recorder.txt"
"$build/tools/orvell-movie" info "$work/sync.fbr" | sed 's/^/  /'
"$build/tools/orvell-movie" export "$work/sync.fbr" "$work/sync.$kind" 2>&1 | tail -1 | sed 's/^/  /'
"$build/tests/movie/orvell-sync-bench" --measure "$work/sync.$kind" "$work"
echo "files: $work (sync.fbr, sync.$kind)"
trap - EXIT
cleanup
